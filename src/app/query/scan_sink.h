#pragma once

#include <string_view>

#include "core/entry/log_entry.h"
#include "core/session/session_state.h"

namespace tessly::core {
class SessionTracker;
}

namespace tessly::app {

// What a sink asks of the scan besides the entries it is to show.
struct SinkNeeds {
    // file_changed and date_changed. A sink that shows no entry says no, which spares the
    // scan a lookup per match.
    bool changes = true;
    // seen() for every entry read: no entry is skipped unbuilt, even one that cannot match.
    bool every_entry = false;
    // Sessions tracked whatever the options say: every entry comes with its channel's view,
    // and end() with every channel of the scan.
    bool sessions = false;
};

// What the scan hands its sink once it has read all its input.
struct ScanEnd {
    // Every channel the scan tracked, its legs linked; null when sessions were not tracked.
    const core::SessionTracker* sessions = nullptr;
};

// What a scan tells whatever shows its result, in log order: the text printer and the --stats
// tally are sinks, and so is any other output of `search`, `read` and `tail`. The scan has
// decided every entry (`EntryScan`); a sink only shows or counts. Entries and views are
// borrowed for the call: a sink that keeps something copies it. Write errors propagate
// (BrokenPipe, Error).
class ScanSink {
  public:
    virtual ~ScanSink() = default;

    virtual SinkNeeds needs() const { return {}; }

    // An entry the filter matched.
    virtual void matched(const core::LogEntry& entry, const core::SessionView* view) = 0;
    // An entry shown for its place next to a match (-B, -A). Its view is the session as it
    // was when the entry was read.
    virtual void context(const core::LogEntry&, const core::SessionView*) {}
    // Entries were left out between the last entry shown and the next one ("--" in grep).
    virtual void group_break() {}
    // The next entry shown comes from the input `name` (its display name), or is dated `date`
    // (YYYY-MM-DD), and the last one shown did not. Entries number their lines across all the
    // inputs of a scan; `first_line` is the number the input's first line has there, so a line
    // of this input is line (number - first_line + 1) of its file.
    virtual void file_changed(std::string_view /*name*/, std::uint64_t /*first_line*/) {}
    virtual void date_changed(std::string_view /*date*/) {}
    // With `SinkNeeds::every_entry`: each entry as it is read, before anything the scan shows
    // of it, matched or not.
    virtual void seen(const core::LogEntry&, const core::SessionView*) {}
    // The scan has read all its input. Not called when the reader of the output went away.
    virtual void end(const ScanEnd&) {}
};

}  // namespace tessly::app
