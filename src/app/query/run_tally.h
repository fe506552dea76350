#pragma once

#include <cstdint>
#include <vector>

#include "app/files/time_seek.h"
#include "app/query/context_printer.h"
#include "core/entry/log_entry.h"

namespace tessly::app {

// The outcome of one scan, for the end-of-run notes and summaries.
struct RunTally {
    std::uint64_t seen = 0;
    std::uint64_t matched = 0;
    KeptOutCounts kept_out;
    FieldSpanTally field_spans;
    std::uint64_t lines_read = 0;
    std::uint64_t orphan_lines = 0;
    std::uint64_t session_count = 0;
    std::size_t failed_inputs = 0;  // inputs that could not be opened or read to their end
    std::vector<core::UnclassifiedLine> unclassified_lines;
    // Files a time seek entered past their start: entries before are not counted.
    std::vector<SeekStart> seek_starts;
};

// The --stats and --unclassified summaries, on standard error.
void print_summary(const RunTally& tally, bool stats, bool unclassified);

}  // namespace tessly::app
