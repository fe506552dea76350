/*
 * Runs one pass over a list of inputs. The sources are chained into one line stream numbered
 * across all of them and turned into entries. EntryScan decides each entry and passes it to a
 * ScanSink, and the counters of the stream and the decisions are gathered into a RunTally.
 * scan_one wraps a single source. scan_query picks the sink (StatsTally, CallSummary or the
 * printer from query_printer) and the settings that go with it. Order matters: the read-ahead must
 * be built before the stream that borrows its inputs, and the gate and probe must live while the
 * stream advances.
 */
#include "app/query/scan.h"

#include "app/error.h"
#include "app/files/read_ahead.h"
#include "app/output/call_summary.h"
#include "app/output/entry_output.h"
#include "app/output/json_printer.h"
#include "app/output/stats_tally.h"
#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"
#include "core/session/session_tracker.h"

namespace tessly::app {

namespace {

// The stream's unclassified lines, numbered in their files, which are named when there are
// several.
std::vector<UnclassifiedAt> unclassified_at(const core::EntryStream& stream,
                                            const core::SourceBoundaries& boundaries,
                                            bool several) {
    std::vector<UnclassifiedAt> out;
    for (const core::UnclassifiedLine& line : stream.unclassified_lines()) {
        // The stream numbers each line across the whole chain; with one input that number is
        // already its line in its file.
        UnclassifiedAt& at = out.emplace_back(UnclassifiedAt{{}, line});
        if (!several) continue;
        if (const auto source = core::source_of(boundaries, line.line_number)) {
            at.file = source->name;
            at.line.line_number -= boundaries.first_lines[source->index] - 1;
        }
    }
    return out;
}

}  // namespace

RunTally scan(ScanSink& sink, std::vector<ScanSource> sources, const EntryFilter& filter,
              const ScanSettings& settings) {
    const bool several_inputs = sources.size() >= 2;
    // Declared before the stream that takes its lines, so it outlives them.
    std::optional<ReadAhead> ahead;
    if (settings.read_ahead > 0 && sources.size() >= 2) {
        std::vector<std::unique_ptr<LogSource>> inputs;
        // The inputs move into ReadAhead, which hands back one taker per input in the same order,
        // so each name stays paired with its lines.
        for (auto& s : sources) inputs.push_back(std::move(s.lines));
        ahead.emplace(std::move(inputs), settings.read_ahead);
        std::vector<std::unique_ptr<LogSource>> takers = ahead->inputs();
        for (std::size_t i = 0; i < sources.size(); ++i) sources[i].lines = std::move(takers[i]);
    }
    std::vector<std::pair<std::unique_ptr<core::LineSource>, std::string>> named;
    for (auto& s : sources) named.emplace_back(std::move(s.lines), std::move(s.name));
    auto chain = std::make_unique<core::SourceChain>(std::move(named));
    // Kept as a reference before `chain` is moved, so failed_sources can be read after the scan;
    // the stream holds the chain until this function returns.
    const core::SourceChain& inputs = *chain;  // owned by the stream below
    // Shared, so the lambda below and unclassified_at can still map chain line numbers to files
    // after the chain is moved into the stream.
    const std::shared_ptr<const core::SourceBoundaries> boundaries = chain->boundaries();
    core::EntryStream stream(std::move(chain), settings.unclassified);

    EntryScan decisions(
        filter, sink,
        [boundaries](std::uint64_t line) -> std::optional<SourceAt> {
            // Gives the file holding a chain line and the chain number of that file's first line,
            // which file_changed needs; nothing when no source holds the line.
            if (auto source = core::source_of(*boundaries, line))
                return SourceAt{source->name, boundaries->first_lines[source->index]};
            return std::nullopt;
        },
        settings.window);
    const SinkNeeds needs = sink.needs();
    std::optional<core::SessionTracker> tracker;
    if (settings.session || needs.sessions) tracker.emplace();
    // Entries skipped unbuilt are neither tracked nor seen.
    const bool skip = settings.skip_unmatchable && !tracker && !needs.every_entry;
    // Owned here and lent to the stream by raw pointer; both outlive the last advance().
    const std::unique_ptr<core::EntryGate> gate = skip ? filter.gate() : nullptr;
    stream.set_gate(gate.get());
    const std::unique_ptr<core::EntryGate> probe = filter.probe();
    stream.set_probe(probe.get());

    try {
        // Two loops, so that only the tracked path takes a non-const entry, which track_borrowed
        // needs.
        if (tracker) {
            while (core::LogEntry* entry = stream.advance())
                decisions.handle(*entry, tracker->track_borrowed(*entry));
        } else {
            while (const core::LogEntry* entry = stream.advance())
                decisions.handle(*entry, nullptr);
        }
        // Reached only when reading finished; after a BrokenPipe, end() is skipped, but the tally
        // below is still built from what was read.
        sink.end({tracker ? &*tracker : nullptr});
    } catch (const BrokenPipe&) {
        // The reader went away (head, a pager that quit): stop reading.
    }

    RunTally tally;
    // Entries the gate skipped unbuilt never reach `decisions`, so they are added here to keep
    // `seen` equal to every entry read.
    tally.seen = decisions.counts().seen + stream.counters().skipped_entries;
    tally.matched = decisions.counts().matched;
    tally.kept_out = decisions.counts().kept_out;
    tally.context_shortened = decisions.counts().context_shortened;
    tally.lines_read = stream.counters().lines_read;
    tally.orphan_lines = stream.counters().orphan_lines;
    tally.session_count = tracker ? tracker->session_count() : 0;
    tally.failed_inputs = inputs.failed_sources();
    if (settings.unclassified)
        tally.unclassified_lines = unclassified_at(stream, *boundaries, several_inputs);
    return tally;
}

RunTally scan_one(ScanSink& sink, ScanSource source, const EntryFilter& filter,
                  const ScanSettings& settings) {
    std::vector<ScanSource> one;
    one.push_back(std::move(source));
    return scan(sink, std::move(one), filter, settings);
}

std::unique_ptr<ScanSink> query_printer(OutputSink& out, const PrintOptions& options,
                                        const FilterArgs& args) {
    if (args.json) return std::make_unique<JsonPrinter>(out, args.session);
    return entry_output(options, out);
}

RunTally scan_query(OutputSink& out, std::ostream& notes, std::vector<ScanSource> sources,
                    const EntryFilter& filter, const PrintOptions& options, const FilterArgs& args,
                    ContextWindow context, unsigned read_ahead) {
    ScanSettings settings;
    settings.read_ahead = read_ahead;
    settings.session = args.session;
    settings.unclassified = args.unclassified;
    if (args.stats) {
        // Only the matches are tallied.
        settings.skip_unmatchable = !args.session;
        StatsTally stats;
        RunTally tally = scan(stats, std::move(sources), filter, settings);
        // scan leaves field_spans empty; they are copied from the StatsTally sink.
        tally.field_spans = stats.field_spans();
        return tally;
    }
    if (args.calls) {
        CallSummary calls(out, notes, args.json);
        // --calls keeps the default window and no skipping.
        return scan(calls, std::move(sources), filter, settings);
    }
    settings.window = context;
    // -B and -A show entries that do not match, so any context window needs every entry built.
    settings.skip_unmatchable = !args.session && context.empty();
    const std::unique_ptr<ScanSink> printer = query_printer(out, options, args);
    const RunTally tally = scan(*printer, std::move(sources), filter, settings);
    if (tally.context_shortened)
        notes << "note: context before some matches was shortened: the entries held for -B are "
                 "kept within "
              << (context.before_bytes >> 20) << " MiB\n";
    return tally;
}

}  // namespace tessly::app
