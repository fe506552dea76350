#include "core/entry/entry_skimmer.h"

namespace tessly::core {

bool EntrySkimmer::begin(const EntryGate& gate, std::string_view piece, const LogLine& line,
                         std::uint64_t line_number, bool truncated) {
    const bool ruled_out = gate.rules_out_starts() && gate.rules_out(line);
    const std::uint32_t missing =
        ruled_out ? kRuledOut : gate.terms() & ~gate.found(piece, gate.terms());
    if (missing == 0) return false;
    gate_ = &gate;
    active_ = true;
    missing_ = missing;
    line_number_ = line_number;
    has_uuid_ = line.uuid && !line.uuid->empty();
    if (has_uuid_) uuid_.assign(*line.uuid);
    text_.clear();
    pieces_.clear();
    piece_count_ = 0;
    if (ruled_out)
        piece_count_ = 1;
    else
        keep(piece, truncated);
    return true;
}

}  // namespace tessly::core
