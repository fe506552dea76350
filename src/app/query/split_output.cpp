#include "app/query/split_output.h"

#include "app/query/held_output.h"

namespace tessly::app {

std::optional<RunTally> split_output_scan(const std::filesystem::path& path, OutputSink& out,
                                          const EntryFilter& filter, const PrintOptions& options,
                                          const FilterArgs& args, const SplitLimits& limits) {
    if (args.session || args.calls || args.stats) return std::nullopt;
    std::unique_ptr<TwoPartScan> opened = TwoPartScan::open(path, limits);
    if (!opened) return std::nullopt;
    const std::unique_ptr<ScanSink> printer = query_printer(out, options, args);
    const SinkNeeds needs = printer->needs();
    if (needs.every_entry || needs.sessions) return std::nullopt;

    // The later part's thread may wait on `held` until `cancel_on_exit` lets it go; the parts
    // join it on their way out, before `held` goes.
    // The later half's matches fit for the filters that leave out most entries (-l err shows
    // about 2% of a debug log): its thread seldom waits for the first half's to be written.
    constexpr std::size_t kHeldBytes = std::size_t{16} << 20;
    TwoPartScan* const counter = opened.get();
    HeldOutput held(
        options, args, [counter] { return counter->lines_before_later(); }, kHeldBytes);
    const std::unique_ptr<TwoPartScan> parts = std::move(opened);
    const CancelOnExit cancel_on_exit{held};
    ScanSettings settings;
    settings.unclassified = args.unclassified;
    settings.skip_unmatchable = true;  // only the matches are shown

    parts->start_later(held, filter, settings, [&held] { held.close(); });
    Seam seam;
    SeamSink first_part(*printer, seam);
    RunTally first = parts->scan_first(first_part, filter, settings);
    if (first_part.closed() || first.failed_inputs > 0) {
        // One scan stops here too: at the closed output, or at the read error.
        held.cancel();
        return parts->drop_later(std::move(first));
    }
    // Before the later part's first byte (or once it ended, when it showed nothing): did it
    // number lines as one scan does?
    bool asked = false;
    HeldWritten written = write_held(held, out, seam, [&] {
        asked = true;
        return !parts->later_misnumbered(first);
    });
    if (written == HeldWritten::All && !asked && parts->later_misnumbered(first))
        written = HeldWritten::Refused;
    if (written == HeldWritten::All) {
        end_output(*printer);
        return parts->finish(std::move(first));
    }
    held.cancel();
    if (written == HeldWritten::Closed) return parts->drop_later(std::move(first));
    SeamSink later_part(*printer, seam, first.lines_read);
    RunTally tally = parts->read_later_again(std::move(first), later_part, filter, settings);
    if (!later_part.closed()) end_output(*printer);
    return tally;
}

}  // namespace tessly::app
