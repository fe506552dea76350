/*
 * Runs --stats over one large file in two parts, each tallied by its own StatsTally, the later
 * part on TwoPartScan's worker thread. After the first part, the later part is dropped on a read
 * error, scanned again into the first tally when its line numbering differs, or else its tally is
 * added to the first.
 */
#include "app/query/split_stats.h"

#include "app/output/stats_tally.h"

namespace tessly::app {

std::optional<RunTally> split_stats_scan(const std::filesystem::path& path,
                                         const EntryFilter& filter, const FilterArgs& args,
                                         const SplitLimits& limits) {
    if (args.session) return std::nullopt;
    const std::unique_ptr<TwoPartScan> parts = TwoPartScan::open(path, limits);
    if (!parts) return std::nullopt;
    ScanSettings settings;
    settings.unclassified = args.unclassified;
    settings.skip_unmatchable = true;  // only the matches are tallied

    StatsTally first_stats, later_stats;
    parts->start_later(later_stats, filter, settings);
    RunTally first = parts->scan_first(first_stats, filter, settings);
    // A read error ends the first part where one scan would end, so nothing of the later part
    // counts.
    if (first.failed_inputs > 0) {
        RunTally tally = parts->drop_later(std::move(first));
        tally.field_spans = first_stats.field_spans();
        return tally;
    }
    // Joined before later_misnumbered, so the worker's line count is final when it is read.
    parts->join();
    if (parts->later_misnumbered(first)) {
        // The first part's tally goes on over the later part.
        RunTally tally = parts->read_later_again(std::move(first), first_stats, filter, settings);
        tally.field_spans = first_stats.field_spans();
        return tally;
    }
    RunTally tally = parts->finish(std::move(first));
    tally.field_spans = first_stats.field_spans();
    // Only here do the two sinks hold separate spans to add.
    tally.field_spans.add(later_stats.field_spans());
    return tally;
}

}  // namespace tessly::app
