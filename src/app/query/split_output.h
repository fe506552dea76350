#pragma once

#include <filesystem>
#include <optional>

#include "app/cli/cli.h"
#include "app/output/print_options.h"
#include "app/query/entry_filter.h"
#include "app/query/run_tally.h"
#include "app/query/two_part_scan.h"

namespace tessly::app {

class OutputSink;

// `read` of one large plain file with its matches shown, on two threads (`TwoPartScan`): the
// later part's matches are held (a bounded amount: its scan waits when the reader is behind)
// and shown once the first part's are, so the output is byte for byte one scan's. Each match
// stands on its own there: the file and date headers are settled where the parts meet, and
// the later part's line numbers counted on.
//
// Nothing, with nothing read or written, when the file does not qualify or the output needs
// more than the matches one by one: sessions tracked (--session), --calls, --stats.
std::optional<RunTally> split_output_scan(const std::filesystem::path& path, OutputSink& out,
                                          const EntryFilter& filter, const PrintOptions& options,
                                          const FilterArgs& args, const SplitLimits& limits = {});

}  // namespace tessly::app
