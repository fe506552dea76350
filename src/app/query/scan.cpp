#include "app/query/scan.h"

#include "app/error.h"
#include "app/output/output_sink.h"
#include "app/query/context_printer.h"
#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"
#include "core/session/session_tracker.h"

namespace tessly::app {

RunTally scan(OutputSink& sink, std::vector<ScanSource> sources, const EntryFilter& filter,
              const PrintOptions& options, const FilterArgs& args, std::size_t after,
              std::size_t before) {
    std::vector<std::pair<std::unique_ptr<core::LineSource>, std::string>> named;
    for (auto& s : sources) named.emplace_back(std::move(s.lines), std::move(s.name));
    auto chain = std::make_unique<core::SourceChain>(std::move(named));
    const core::SourceChain& inputs = *chain;  // owned by the stream below
    const std::shared_ptr<const core::SourceBoundaries> boundaries = chain->boundaries();
    core::EntryStream stream(std::move(chain), args.unclassified);

    ContextPrinter printer(
        options, sink, filter,
        [boundaries](std::uint64_t line) -> std::optional<std::string_view> {
            if (auto source = core::source_of(*boundaries, line)) return source->name;
            return std::nullopt;
        },
        before, after, args.stats);
    std::optional<core::SessionTracker> tracker;
    if (args.session) tracker.emplace();
    // Entries that only count towards `seen` need not be built: without context, session or
    // statistics, the printer looks at nothing but the entries the filter may take.
    const std::unique_ptr<core::EntryGate> gate =
        tracker || args.stats || before || after ? nullptr : filter.gate();
    stream.set_gate(gate.get());

    try {
        if (tracker) {
            while (core::LogEntry* entry = stream.advance())
                printer.handle(*entry, tracker->track_borrowed(*entry));
        } else {
            while (const core::LogEntry* entry = stream.advance()) printer.handle(*entry, nullptr);
        }
        sink.flush();
    } catch (const BrokenPipe&) {
        // The reader went away (head, a pager that quit): stop reading.
    }

    RunTally tally;
    tally.seen = printer.seen() + stream.counters().skipped_entries;
    tally.matched = printer.matched();
    tally.kept_out = printer.kept_out();
    tally.field_spans = printer.field_spans();
    tally.lines_read = stream.counters().lines_read;
    tally.orphan_lines = stream.counters().orphan_lines;
    tally.session_count = tracker ? tracker->session_count() : 0;
    tally.failed_inputs = inputs.failed_sources();
    if (args.unclassified) tally.unclassified_lines = stream.unclassified_lines();
    return tally;
}

}  // namespace tessly::app
