/*
 * Runs read: opens standard input for "-", otherwise the named file or the active log, then
 * narrows the filter to the channels of any --call-id values and, with --related, to the legs
 * found in a first pass. A file may go through the split stats or output scans; otherwise
 * scan_query reads the sources. The resulting tally drives the kept-out report and the summary.
 */
#include "app/commands/read_command.h"

#include "app/commands/log_path.h"
#include "app/error.h"
#include "app/files/file_lines.h"
#include "app/query/call_id_channels.h"
#include "app/query/related_legs.h"
#include "app/query/scan.h"
#include "app/query/split_output.h"
#include "app/query/split_stats.h"

namespace tessly::app {
namespace {

// Names the scope for the kept-out report: only --fgrep gives "--fgrep", both give
// "--fgrep/--grep", and neither or only --grep gives "--grep".
std::string read_scope_label(const FilterArgs& args) {
    if (!args.fgrep) return "--grep";
    if (!args.grep) return "--fgrep";
    return "--fgrep/--grep";
}

}  // namespace

void read_command(const Cli& cli, OutputSink& out, std::ostream& notes) {
    const FilterArgs& args = cli.read.filter;
    EntryFilter filter = EntryFilter::build(args);
    std::vector<ScanSource> sources;
    std::optional<RunTally> split;  // a large file read in two parts at once
    if (cli.read.file && *cli.read.file == "-") {
        sources.push_back({"-", stdin_lines()});
    } else {
        const std::filesystem::path path = log_path(cli.dir, cli.read.file);
        auto opened = open_lines(path);
        if (!opened) throw Error(path.string() + ": " + opened.error);
        if (!args.call_id.empty()) {
            const UuidSet channels =
                channels_with_call_ids({LogFile{path, std::nullopt, 0}}, args.call_id);
            // When no channel carries the Call-IDs and no --uuid was given, nothing can match, so
            // a note is written and nothing is scanned.
            if (channels.empty() && args.uuid.empty()) {
                no_call_id_note(args.call_id, notes);
                return;
            }
            if (auto error = filter.set_uuids(selected_uuids(args.uuid, channels)))
                throw Error(*error);
        }
        if (cli.read.related) {
            // A first pass over the same file finds the legs; the parser refused standard
            // input, which cannot be read twice.
            const UuidSet related =
                discover_related({LogFile{path, std::nullopt, 0}}, filter.widened_for_related());
            // No legs found means nothing to print, and the summary is skipped too.
            if (related.empty()) return;
            if (auto error = filter.set_uuids({related.begin(), related.end()}))
                throw Error(*error);
        }
        split = args.stats ? split_stats_scan(path, filter, args)
                           : split_output_scan(path, out, filter, print_options(cli, args), args);
        sources.push_back({path.string(), std::move(opened.value)});
    }
    // An empty split means the ordinary scan reads sources; the standard input branch always lands
    // here.
    const RunTally tally = split ? std::move(*split)
                                 : scan_query(out, notes, std::move(sources), filter,
                                              print_options(cli, args), args, {});
    report_kept_out(filter, read_scope_label(args), cli.read.related, tally.kept_out, notes);
    finish_summary(tally, args, out, notes);
    // Thrown only after the summary, so partial results are still reported.
    if (tally.failed_inputs > 0) throw InputFailed{};
}

}  // namespace tessly::app
