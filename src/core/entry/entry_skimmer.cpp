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

}  // namespace tessly::core
