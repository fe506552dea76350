#pragma once

#include <filesystem>
#include <optional>

#include "app/cli/cli.h"
#include "app/query/entry_filter.h"
#include "app/query/run_tally.h"
#include "app/query/two_part_scan.h"

namespace tessly::app {

// `--stats` of one large plain file on two threads (`TwoPartScan`): a tally only adds up, so
// each part is tallied on its own and the tallies added: the counts, the field spans and the
// unclassified lines are those of one scan over the file, and so are the warnings, in the same
// order. Nothing, with nothing read, when the file does not qualify or sessions are tracked.
std::optional<RunTally> split_stats_scan(const std::filesystem::path& path,
                                         const EntryFilter& filter, const FilterArgs& args,
                                         const SplitLimits& limits = {});

}  // namespace tessly::app
