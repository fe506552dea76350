#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry_gate.h"
#include "core/entry/record_rules.h"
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
//
// An entry the gate rules out by its first line is skimmed to its end without keeping
// anything: only its pieces are counted.
class EntrySkimmer {
  public:
    // What became of the entry with a piece `take` was given.
    enum class Step {
        Kept,      // the piece belongs to the entry, which still lacks a term
        Complete,  // the piece belongs to the entry, which must now be built from `pieces`
        Ended,     // the piece begins another entry; the skimmed one is ruled out
    };

    // An entry whose lines hold more than this is built rather than held twice.
    static constexpr std::size_t kSkimLimit = std::size_t{1} << 20;

    bool active() const { return active_; }
    // Whether the skimmed entry is ruled out by its first line: it never completes.
    bool ruled_out() const { return missing_ == kRuledOut; }
    // The terms none of the skimmed entry's lines held yet.
    std::uint32_t missing() const { return missing_; }
    // The skimmed entry's channel UUID, if its first line has one.
    std::optional<std::string_view> uuid() const {
        return has_uuid_ ? std::optional<std::string_view>(uuid_) : std::nullopt;
    }
    // The bytes of its pieces held so far.
    std::size_t held_bytes() const { return text_.size(); }

    // Begins skimming the entry that `piece`, parsed as `line` and read at `line_number`,
    // begins, unless the piece alone holds every term of `gate` and the gate does not rule
    // the entry out. True when it did; the gate must outlive the skimming.
    bool begin(const EntryGate& gate, std::string_view piece, const LogLine& line,
               std::uint64_t line_number, bool truncated);
    // The next piece read, parsed as `line`. Skimming stops unless the step is Kept.
    Step take(std::string_view piece, const LogLine& line, bool truncated);
    // Stops skimming without a verdict (the input ends).
    void stop() { active_ = false; }

    // The entry's first line number and its pieces in order, as read.
    std::uint64_t line_number() const { return line_number_; }
    std::size_t piece_count() const { return piece_count_; }
    template <typename F>
    void for_each_piece(F&& f) const {
        std::size_t offset = 0;
        for (const auto& [length, truncated] : pieces_) {
            f(RecordPiece{std::string_view(text_.data() + offset, length), truncated});
            offset += length;
        }
    }

  private:
    // In `missing_` for an entry ruled out: no gate reports this bit.
    static constexpr std::uint32_t kRuledOut = 1u << 31;

    void keep(std::string_view piece, bool truncated);

    const EntryGate* gate_ = nullptr;
    bool active_ = false;
    std::uint32_t missing_ = 0;  // terms none of its lines held yet
    std::uint64_t line_number_ = 0;
    std::size_t piece_count_ = 0;
    bool has_uuid_ = false;
    std::string uuid_;
    std::string text_;                                    // the pieces back to back
    std::vector<std::pair<std::uint32_t, bool>> pieces_;  // length, truncated
};

// Inline: the stream calls it for every line of a skimmed entry, most of a selective read.
inline EntrySkimmer::Step EntrySkimmer::take(std::string_view piece, const LogLine& line,
                                             bool truncated) {
    bool attaches = false;
    switch (line.kind) {
        case LineKind::UuidPrefixed:
            attaches = continues_channel_record(line, uuid());
            break;
        case LineKind::Plain:
        case LineKind::Blank:
            attaches = true;
            break;
        default:  // a skimmed entry is no codec negotiation: a record always begins a new entry
            break;
    }
    if (!attaches) {
        active_ = false;
        return Step::Ended;
    }
    if (missing_ == kRuledOut) {
        ++piece_count_;
        return Step::Kept;
    }
    keep(piece, truncated);
    missing_ &= ~gate_->found(piece, missing_);
    if (missing_ == 0 || text_.size() > kSkimLimit) {
        active_ = false;
        return Step::Complete;
    }
    return Step::Kept;
}

inline void EntrySkimmer::keep(std::string_view piece, bool truncated) {
    text_.append(piece);
    ++piece_count_;
    pieces_.emplace_back(static_cast<std::uint32_t>(piece.size()), truncated);
}

}  // namespace tessly::core
