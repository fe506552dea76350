#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/line_source.h"

namespace tessly::core {

// Which file each stretch of a chain's global line numbers came from: the number of the first
// line of each source, in order, and the sources' display names. The chain appends boundaries
// as it reaches each source; readers share the list and only read it (on the chain's thread).
struct SourceBoundaries {
    std::vector<std::uint64_t> first_lines;
    std::vector<std::string> names;
};

struct SourceRef {
    std::size_t index = 0;
    std::string_view name;
    bool operator==(const SourceRef&) const = default;
};

// The source that a global line number belongs to: the last one whose first line is not after
// it. Nothing before the first boundary.
std::optional<SourceRef> source_of(const SourceBoundaries& boundaries, std::uint64_t line_number);

// Several line sources read one after another as one, with a Boundary between two sources so
// that entry assembly never joins lines of two files.
class SourceChain final : public LineSource {
  public:
    explicit SourceChain(std::vector<std::pair<std::unique_ptr<LineSource>, std::string>> sources);

    Pulled pull() override;
    bool failed() const override { return failed_sources() > 0; }
    // How many of the sources read so far failed (see LineSource::failed).
    std::size_t failed_sources() const;

    // The boundary list, shared with whoever maps line numbers back to files.
    std::shared_ptr<const SourceBoundaries> boundaries() const { return boundaries_; }
    std::optional<SourceRef> source_of(std::uint64_t line_number) const {
        return tessly::core::source_of(*boundaries_, line_number);
    }

  private:
    std::vector<std::unique_ptr<LineSource>> sources_;
    std::size_t current_ = 0;
    std::uint64_t lines_returned_ = 0;
    std::size_t failed_ = 0;  // among the sources already released
    std::shared_ptr<SourceBoundaries> boundaries_;
};

}  // namespace tessly::core
