#include "app/query/query_driver.h"

#include <unistd.h>

#include <filesystem>

#include "app/error.h"
#include "app/files/file_lines.h"
#include "app/files/follower.h"
#include "app/output/color.h"
#include "app/output/output_sink.h"
#include "app/query/context_printer.h"
#include "app/query/related_legs.h"
#include "app/query/search_command.h"
#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"
#include "core/session/session_tracker.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

}  // namespace

PrintOptions print_options(const Cli& cli, const FilterArgs& args) {
    PrintOptions o;
    o.no_color = !use_color(cli.color_choice());
    o.blocks = args.blocks;
    o.session = args.session;
    o.line_numbers = args.line_numbers;
    return o;
}

namespace {

fs::path active_log(const Cli& cli) {
    return fs::path(cli.dir) / "freeswitch.log";
}

// A relative name that does not exist here is looked for in the log directory.
fs::path resolve_input(const Cli& cli, const std::string& file) {
    const fs::path path(file);
    if (path.is_absolute()) return path;
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    return fs::path(cli.dir) / path;
}

std::string read_scope_label(const FilterArgs& args) {
    if (!args.fgrep) return "--grep";
    if (!args.grep) return "--fgrep";
    return "--fgrep/--grep";
}

void read_command(const Cli& cli, OutputSink& sink) {
    const FilterArgs& args = cli.read.filter;
    EntryFilter filter = EntryFilter::build(args, std::nullopt, std::nullopt);
    std::vector<ScanSource> sources;
    if (cli.read.file && *cli.read.file == "-") {
        sources.push_back({"-", stdin_lines()});
    } else {
        const fs::path path = cli.read.file ? resolve_input(cli, *cli.read.file) : active_log(cli);
        auto opened = open_lines(path);
        if (!opened) throw Error(path.string() + ": " + opened.error);
        if (cli.read.related) {
            // A first pass over the same file finds the legs; the parser refused standard
            // input, which cannot be read twice.
            const UuidSet related =
                discover_related({LogFile{path, std::nullopt, 0}}, filter.widened_for_related());
            if (related.empty()) return;
            if (auto error = filter.set_uuids({related.begin(), related.end()}))
                throw Error(*error);
        }
        sources.push_back({path.string(), std::move(opened.value)});
    }
    const RunTally tally =
        scan(sink, std::move(sources), filter, print_options(cli, args), args, 0, 0);
    report_kept_out(filter, read_scope_label(args), cli.read.related, tally.kept_out);
    print_summary(tally, args.stats, args.unclassified);
    if (tally.failed_inputs > 0) throw InputFailed{};
}

void tail_command(const Cli& cli, OutputSink& sink) {
    const FilterArgs& args = cli.tail.filter;
    const EntryFilter filter = EntryFilter::build(args, std::nullopt, std::nullopt);
    const fs::path path = cli.tail.file ? fs::path(*cli.tail.file) : active_log(cli);
    auto opened = open_tail(path, cli.tail.lines);
    if (!opened) throw Error(path.string() + ": " + opened.error);

    const TailFollower& follower = *opened.value;  // owned by the stream below
    // A quiet switch must not sit on the entry an operator waits for: when the
    // follower goes idle, the stream hands out the entry it holds.
    core::EntryStream stream(std::move(opened.value), args.unclassified);
    core::SessionTracker tracker;
    const PrintOptions options = print_options(cli, args);
    try {
        while (core::LogEntry* entry = stream.advance()) {
            const core::SessionView* view = tracker.track_borrowed(*entry);
            if (args.stats || !filter.matches(*entry)) continue;
            print_entry(options, sink, *entry, view);
            sink.flush();
        }
    } catch (const BrokenPipe&) {
        return;
    }
    // The follower stopped at a read error, which it reported.
    if (follower.failed()) throw InputFailed{};
}

}  // namespace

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

void run_query(const Cli& cli, OutputSink& sink) {
    switch (cli.command) {
        case Command::Read:
            read_command(cli, sink);
            return;
        case Command::Tail:
            tail_command(cli, sink);
            return;
        case Command::Search:
            search_command(cli, sink);
            return;
        default:
            throw Error("not a query command");
    }
}

}  // namespace tessly::app
