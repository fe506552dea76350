#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry_gate.h"
#include "core/entry/record_splitter.h"
#include "core/line.h"

namespace tessly::core {

// Keeps the pieces of an entry a gate may still rule out only as read: no copy into an entry,
// no classification, no block parsing. Either every term turns up in a later piece, and the
// entry must be built from the kept pieces after all, or a piece begins another entry and the
// skimmed one is ruled out.
//
// The first piece always begins the entry, so building it from the kept pieces needs no state
// from before. The skimmer decides where the entry ends from its first line alone: an entry
// that takes in later records (a codec negotiation) must not be skimmed.
class EntrySkimmer {
  public:
    // What became of the entry with a piece `take` was given.
    enum class Step {
        Kept,      // the piece belongs to the entry, which still lacks a term
        Complete,  // the piece belongs to the entry, which must now be built from `pieces`
        Ended,     // the piece begins another entry; the skimmed one is ruled out
    };

    bool active() const { return active_; }

    // Begins skimming the entry that `piece`, parsed as `line` and read at `line_number`,
    // begins, unless the piece alone holds every term of `gate`. True when it did; the gate
    // must outlive the skimming.
    bool begin(const EntryGate& gate, std::string_view piece, const LogLine& line,
               std::uint64_t line_number, bool truncated);
    // The next piece read, parsed as `line`. Skimming stops unless the step is Kept.
    Step take(std::string_view piece, const LogLine& line, bool truncated);
    // Stops skimming without a verdict (the input ends).
    void stop() { active_ = false; }

    // The entry's first line number and its pieces in order, as read.
    std::uint64_t line_number() const { return line_number_; }
    std::size_t piece_count() const { return pieces_.size(); }
    template <typename F>
    void for_each_piece(F&& f) const {
        std::size_t offset = 0;
        for (const auto& [length, truncated] : pieces_) {
            f(RecordPiece{std::string_view(text_.data() + offset, length), truncated});
            offset += length;
        }
    }

  private:
    void keep(std::string_view piece, bool truncated);

    const EntryGate* gate_ = nullptr;
    bool active_ = false;
    std::uint32_t missing_ = 0;  // terms none of its lines held yet
    std::uint64_t line_number_ = 0;
    bool has_uuid_ = false;
    std::string uuid_;
    std::string text_;                                    // the pieces back to back
    std::vector<std::pair<std::uint32_t, bool>> pieces_;  // length, truncated
};

}  // namespace tessly::core
