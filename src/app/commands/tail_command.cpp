#include "app/commands/tail_command.h"

#include "app/commands/log_path.h"
#include "app/error.h"
#include "app/files/follower.h"
#include "app/output/json_printer.h"
#include "app/output/output_sink.h"
#include "app/output/text_printer.h"
#include "app/query/entry_filter.h"
#include "core/entry/entry_stream.h"
#include "core/session/session_tracker.h"

namespace tessly::app {

void tail_command(const Cli& cli, OutputSink& out) {
    const FilterArgs& args = cli.tail.filter;
    const EntryFilter filter = EntryFilter::build(args);
    const std::filesystem::path path = log_path(cli.dir, cli.tail.file);
    auto opened = open_tail(path, cli.tail.lines);
    if (!opened) throw Error(path.string() + ": " + opened.error);

    const TailFollower& follower = *opened.value;  // owned by the stream below
    // A quiet switch must not sit on the entry an operator waits for: when the
    // follower goes idle, the stream hands out the entry it holds.
    core::EntryStream stream(std::move(opened.value), args.unclassified);
    core::SessionTracker tracker;
    TextPrinter text(print_options(cli, args), out);
    JsonPrinter json(out, true, path.string());
    ScanSink& printer = args.json ? static_cast<ScanSink&>(json) : text;
    try {
        while (core::LogEntry* entry = stream.advance()) {
            const core::SessionView* view = tracker.track_borrowed(*entry);
            if (args.stats || !filter.matches(*entry)) continue;
            printer.matched(*entry, view);
            out.flush();
        }
    } catch (const BrokenPipe&) {
        return;
    }
    // The follower stopped at a read error, which it reported.
    if (follower.failed()) throw InputFailed{};
}

}  // namespace tessly::app
