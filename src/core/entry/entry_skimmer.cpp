#include "core/entry/entry_skimmer.h"

namespace tessly::core {

bool EntrySkimmer::begin(const EntryGate& gate, std::string_view piece, const LogLine& line,
                         std::uint64_t line_number, bool truncated) {
    const std::uint32_t missing = gate.terms() & ~gate.found(piece, gate.terms());
    if (missing == 0) return false;
    gate_ = &gate;
    active_ = true;
    missing_ = missing;
    line_number_ = line_number;
    has_uuid_ = line.uuid && !line.uuid->empty();
    if (has_uuid_) uuid_.assign(*line.uuid);
    text_.clear();
    pieces_.clear();
    keep(piece, truncated);
    return true;
}

EntrySkimmer::Step EntrySkimmer::take(std::string_view piece, const LogLine& line, bool truncated) {
    bool attaches = false;
    switch (line.kind) {
        case LineKind::UuidPrefixed:
            // The rule the entry stream follows: FreeSWITCH prefixes each line of a multi-line
            // record with the channel UUID; an EXECUTE line or another UUID begins a record.
            attaches = has_uuid_ && uuid_ == *line.uuid && !line.message.starts_with("EXECUTE ");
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
    keep(piece, truncated);
    missing_ &= ~gate_->found(piece, missing_);
    // An entry this large is built rather than held twice.
    constexpr std::size_t kSkimLimit = std::size_t{1} << 20;
    if (missing_ == 0 || text_.size() > kSkimLimit) {
        active_ = false;
        return Step::Complete;
    }
    return Step::Kept;
}

void EntrySkimmer::keep(std::string_view piece, bool truncated) {
    text_.append(piece);
    pieces_.emplace_back(static_cast<std::uint32_t>(piece.size()), truncated);
}

}  // namespace tessly::core
