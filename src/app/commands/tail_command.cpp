#include "app/commands/tail_command.h"

#include <algorithm>

#include "app/commands/log_path.h"
#include "app/error.h"
#include "app/files/follower.h"
#include "app/monitor/log_time.h"
#include "app/output/entry_output.h"
#include "app/output/json_printer.h"
#include "app/output/output_sink.h"
#include "app/query/call_id_channels.h"
#include "app/query/entry_filter.h"
#include "core/entry/entry_stream.h"
#include "core/session/session_expiry.h"
#include "core/session/session_tracker.h"
#include "core/session/sip_call_id.h"

namespace tessly::app {
namespace {

// --call-id on a followed log: a channel is selected from the entry that names its Call-ID on,
// as if its UUID had been given with -u from then.
class CallIdFollower {
  public:
    CallIdFollower(const std::vector<std::string>& call_ids, const std::vector<std::string>& uuids)
        : call_ids_(call_ids), uuids_(uuids) {}

    // Whether the entry may be shown: false until some channel named a Call-ID (or -u was
    // given). Widens `filter` to a channel that names one.
    bool admits(const core::LogEntry& entry, EntryFilter& filter) {
        if (entry.uuid && !channels_.contains(*entry.uuid))
            for (std::string_view id : core::sip_call_ids(entry))
                if (std::find(call_ids_.begin(), call_ids_.end(), id) != call_ids_.end()) {
                    channels_.insert(*entry.uuid);
                    if (auto error = filter.set_uuids(selected_uuids(uuids_, channels_)))
                        throw Error(*error);
                    break;
                }
        return !channels_.empty() || !uuids_.empty();
    }

  private:
    const std::vector<std::string>& call_ids_;
    const std::vector<std::string>& uuids_;
    UuidSet channels_;
};

}  // namespace

void tail_command(const Cli& cli, OutputSink& out) {
    const FilterArgs& args = cli.tail.filter;
    EntryFilter filter = EntryFilter::build(args);
    const std::filesystem::path path = log_path(cli.dir, cli.tail.file);
    auto opened = open_tail(path, cli.tail.lines);
    if (!opened) throw Error(path.string() + ": " + opened.error);

    const TailFollower& follower = *opened.value;  // owned by the stream below
    // A quiet switch must not sit on the entry an operator waits for: when the
    // follower goes idle, the stream hands out the entry it holds.
    core::EntryStream stream(std::move(opened.value), args.unclassified);
    const std::unique_ptr<core::EntryGate> probe = filter.probe();
    stream.set_probe(probe.get());
    core::SessionTracker tracker;
    // A tail runs for weeks: the calls that are over leave the tracker.
    core::SessionExpiry expiry;
    CallIdFollower calls(args.call_id, args.uuid);
    // Each match is shown as it comes, with no context, group breaks or markers.
    const std::unique_ptr<ScanSink> printer =
        args.json ? std::make_unique<JsonPrinter>(out, true, path.string())
                  : entry_output(print_options(cli, args), out);
    const bool every_entry = printer->needs().every_entry;
    try {
        while (core::LogEntry* entry = stream.advance()) {
            const core::SessionView* view =
                expiry.track(tracker, *entry, parse_log_time(entry->timestamp));
            if (every_entry) printer->seen(*entry, view);
            if (!args.call_id.empty() && !calls.admits(*entry, filter)) continue;
            if (args.stats || !filter.matches(*entry)) continue;
            printer->matched(*entry, view);
            out.flush();
        }
        printer->end({&tracker});
    } catch (const BrokenPipe&) {
        return;
    }
    // The follower stopped at a read error, which it reported.
    if (follower.failed()) throw InputFailed{};
}

}  // namespace tessly::app
