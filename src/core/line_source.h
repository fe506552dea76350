#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/raw_offsets.h"

namespace tessly::core {

// The result of one pull from a line source.
enum class PullStatus : std::uint8_t {
    Line,      // `line` holds the next line
    Idle,      // a follower found no new complete line and is about to wait;
               // the consumer may finish what it holds, then pull again
    End,       // the source is exhausted (or failed); do not pull again
    Boundary,  // (a chain of sources) the next line comes from another file: nothing read so
               // far carries over to it
};

struct Pulled {
    PullStatus status = PullStatus::End;
    // The text of one physical line, valid UTF-8, without its line feed (a
    // carriage return before it is kept). Valid only until the next pull.
    std::string_view line;
    // Lines of the input that the source passed over unread just before this one (a time
    // seek): they count in the line numbers but were never read.
    std::uint64_t skipped = 0;
    // Where `line` runs ahead of the bytes as written, because ill-formed bytes were replaced
    // by U+FFFD (see RawOffsets); empty for a line that was valid UTF-8. Valid as `line` is.
    std::span<const Widening> widenings{};

    static Pulled of(std::string_view text, std::span<const Widening> widenings = {}) {
        return {PullStatus::Line, text, 0, widenings};
    }
    static Pulled idle() { return {PullStatus::Idle, {}}; }
    static Pulled end() { return {PullStatus::End, {}}; }
    static Pulled boundary() { return {PullStatus::Boundary, {}}; }
};

// A pull-based sequence of decoded log lines: a file read to its end, standard
// input, a follower on the active log, or an in-memory script in tests.
//
// Contract:
//   - each pull() returns a Line, Idle, Boundary or End;
//   - a Line's text stays valid until the next pull() on the same source;
//   - only followers return Idle, when they find no new complete line; the
//     next pull() then waits until a complete line arrives. It returns Idle
//     again only if part of a line came in meanwhile and nothing more.
//   - only chains return Boundary, between the lines of two sources; it is a signal
//     beside the lines, so that no line a log holds can be taken for it;
//   - after End the consumer stops pulling.
class LineSource {
  public:
    virtual ~LineSource() = default;
    virtual Pulled pull() = 0;
    // Whether the source ended because its input failed (it could not be
    // opened or read to its end) rather than at the input's end. The source
    // reported the failure itself when it happened.
    virtual bool failed() const { return false; }
};

// A scripted source for tests: the lines and idle signals given, in order,
// then End forever.
class MemoryLineSource final : public LineSource {
  public:
    MemoryLineSource() = default;
    explicit MemoryLineSource(std::vector<std::string> lines);

    // Splits text at line feeds as a file reader would: one line per line
    // feed, and a last line without one is kept; no empty line at the end.
    static MemoryLineSource from_text(std::string_view text);

    MemoryLineSource& add_line(std::string line);
    MemoryLineSource& add_idle();

    Pulled pull() override;

  private:
    struct Step {
        std::string line;
        bool idle = false;
    };
    std::vector<Step> steps_;
    std::size_t next_ = 0;
};

}  // namespace tessly::core
