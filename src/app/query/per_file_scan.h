#pragma once

#include <optional>
#include <vector>

#include "app/cli/cli.h"
#include "app/output/print_options.h"
#include "app/query/entry_filter.h"
#include "app/query/entry_scan.h"
#include "app/query/run_tally.h"
#include "app/query/scan.h"

namespace tessly::app {

class OutputSink;

// The matches of a search over several files, each file scanned on its own: no entry spans two
// files, and each match is shown (or tallied, with --stats) on its own, so worker threads scan
// the files after the one being shown, ahead of their turn, whole (decompressing, parsing,
// filtering and showing in memory), while the scan's thread scans the others and writes each
// file's output, then its diagnostics, in file order. The output is byte for byte one scan's:
// the file and date headers are settled where the files meet and the tallies added up.
//
// Nothing, with `sources` untouched, when there are no `workers`, fewer than two sources, or the
// output needs more than the matches one by one: context (-A, -B), sessions tracked, --calls.
std::optional<RunTally> per_file_scan(OutputSink& out, std::vector<ScanSource>& sources,
                                      const EntryFilter& filter, const PrintOptions& options,
                                      const FilterArgs& args, ContextWindow context,
                                      unsigned workers);

}  // namespace tessly::app
