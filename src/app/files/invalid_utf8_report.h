#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tessly::app {

struct DeferredDiagnostic;

// The warnings about the lines of one input that are not valid UTF-8: the
// first few, each with its line number, then at the input's end one line
// with the count of the rest. A log full of Latin-1 caller names must not
// bury the output under one warning per line.
class InvalidUtf8Report {
  public:
    static constexpr std::uint64_t kShown = 5;

    explicit InvalidUtf8Report(std::string name) : name_(std::move(name)) {}

    // Whether the next line noted is shown, and so needs its line number.
    bool shows_next() const { return shown_ < kShown; }

    // Line `line` (counted from 1) has an ill-formed byte at `offset`:
    // "{name}:{line}: invalid UTF-8 byte at offset {offset}, recovered with U+FFFD".
    // The line number is not used once kShown lines were shown.
    void note(std::uint64_t line, std::size_t offset);

    // At the input's end: "{name}: {n} more lines with invalid UTF-8" when
    // lines were noted but not shown. Counting starts afresh (for a followed
    // file read again from its start).
    void finish();

    // For the later part of an input read on another thread, whose diagnostics are deferred:
    // notes (and a closing count, at a read error) are kept, not written, with their place
    // among the thread's deferred diagnostics, to be handed to the report of the part before
    // it (`take_kept`) once that one is read. Their lines are numbered within the part.
    void keep_notes() { keeping_ = true; }
    bool keeps_notes() const { return keeping_; }
    // Writes `later_logged`, what the later part's thread deferred, with what `later` kept
    // noted in between, where it was kept, as if this report had noted it, numbering its lines
    // on past `lines_before`: the warnings come as one scan over both parts writes them.
    void take_kept(const InvalidUtf8Report& later, std::span<const DeferredDiagnostic> later_logged,
                   std::uint64_t lines_before);

  private:
    struct Kept {
        std::size_t place;  // diagnostics deferred before it
        std::uint64_t line;
        std::size_t offset;
        std::optional<std::uint64_t> closing_more;  // a closing count, of so many more
    };

    std::string name_;
    std::uint64_t shown_ = 0;
    std::uint64_t more_ = 0;
    bool keeping_ = false;
    std::vector<Kept> kept_;
};

}  // namespace tessly::app
