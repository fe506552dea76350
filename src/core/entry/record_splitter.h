#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/line.h"
#include "core/raw_offsets.h"

namespace tessly::core {

// One record's worth of a physical line: the whole line, or a piece of a line that holds
// several glued records. `truncated` when mod_logfile's write buffer cut the record it holds.
struct RecordPiece {
    std::string_view text;
    bool truncated = false;
    bool operator==(const RecordPiece&) const = default;
};

// Finds the records glued together on one physical line.
//
// mod_logfile writes each record through a 2048-byte buffer, so a longer record is cut at byte
// 2047 (give or take two bytes) and the next record follows on the same physical line. A
// record may run over several lines, so the splitter carries, from one line to the next, how
// many bytes of the record in progress were written. A timestamped record glued to anything
// is found wherever it begins. The buffer counts bytes as written, so where ill-formed bytes
// became U+FFFD in the text, the cut is measured through `RawOffsets`.
class RecordSplitter {
  public:
    // The pieces of `line` (its carriage return removed), which took `raw` bytes in the file
    // with its line feed; `kind` is how the whole line parses and `offsets` maps its offsets
    // to the bytes as written. The pieces are views into `line`, valid until the next call;
    // there is always at least one.
    const std::vector<RecordPiece>& split(std::string_view line, std::uint64_t raw, LineKind kind,
                                          RawOffsets offsets = {});

    // A new file begins: no record is in progress.
    void reset() { open_ = false; }

  private:
    // A record that began with a UUID is in progress (`open_`) and `carried_` bytes of it were
    // written on earlier lines (each line's bytes plus its line feed).
    bool open_ = false;
    std::uint64_t carried_ = 0;
    std::vector<RecordPiece> pieces_;
};

}  // namespace tessly::core
