#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/cli/cli.h"
#include "app/files/long_line.h"
#include "app/query/entry_filter.h"
#include "app/query/run_tally.h"

namespace tessly::app {

// What qualifies a file, and how its lines are read.
struct SplitStatsLimits {
    // Plain files at least this large are tallied in two parts at once.
    std::uint64_t min_size = 64ull << 20;
    // Lines longer than this come in pieces, with a warning (kLongLine).
    std::size_t longest_line = kLongLine;
};

// `--stats` of one large plain file on two threads. A tally only adds up, so the file is cut
// at an entry start near its middle (core::find_split_point), each part is tallied by a scan
// of its own, and the two tallies are added: the counts, the field spans and the unclassified
// lines are those of one scan over the file, and so are the warnings, in the same order.
//
// Nothing, with nothing read, when the file does not qualify: not a regular uncompressed file
// of `limits.min_size` or more, one processor (TESSLY_THREADS=1), sessions tracked, or no
// cut found. When the later part has anything to warn about but invalid UTF-8 (a read error,
// a line cut for length), its tally is dropped and the part read again after the first on
// this thread, so that its warnings come where the one scan writes them.
std::optional<RunTally> split_stats_scan(const std::filesystem::path& path,
                                         const EntryFilter& filter, const FilterArgs& args,
                                         const SplitStatsLimits& limits = {});

}  // namespace tessly::app
