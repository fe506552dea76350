#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/files/time_seek.h"
#include "app/output/stats_tally.h"
#include "app/query/entry_filter.h"
#include "core/entry/log_entry.h"

namespace tessly::app {

// The outcome of one scan, for the end-of-run notes and summaries.
// A line that could not be put into an entry the normal way (--unclassified), numbered in its
// file; `file` names the file when the scan read several.
struct UnclassifiedAt {
    std::string file;
    core::UnclassifiedLine line;
    bool operator==(const UnclassifiedAt&) const = default;
};

struct RunTally {
    std::uint64_t seen = 0;
    std::uint64_t matched = 0;
    KeptOutCounts kept_out;
    FieldSpanTally field_spans;  // with --stats
    std::uint64_t lines_read = 0;
    std::uint64_t orphan_lines = 0;
    std::uint64_t session_count = 0;
    std::size_t failed_inputs = 0;   // inputs that could not be opened or read to their end
    bool context_shortened = false;  // some -B context was let go to bound its memory
    std::vector<UnclassifiedAt> unclassified_lines;
    // Files a time seek entered past their start: entries before are not counted.
    std::vector<SeekStart> seek_starts;
};

// Adds to `into` the tally of a scan of what comes after it: the later part of a file, whose
// unclassified lines are numbered on past its first part's `lines_before`, or the next files
// (`lines_before` 0). Field spans are the caller's to add.
void add_tally(RunTally& into, RunTally later, std::uint64_t lines_before);

// The --stats and --unclassified summaries (on standard error).
void print_summary(const RunTally& tally, bool stats, bool unclassified, std::ostream& notes);

// `--stats --json`: the same counts as one JSON object on one line, line feed included, with the
// unclassified lines when `unclassified`.
std::string summary_json(const RunTally& tally, bool unclassified);

class OutputSink;

// The end of `search` and `read`: the summary on `notes`, or with --stats --json as an object on
// `out`.
void finish_summary(const RunTally& tally, const FilterArgs& args, OutputSink& out,
                    std::ostream& notes);

}  // namespace tessly::app
