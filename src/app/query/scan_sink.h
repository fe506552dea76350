#pragma once

#include <string_view>

#include "core/entry/log_entry.h"
#include "core/session/session_state.h"

namespace tessly::app {

// What a scan tells whatever shows its result, in log order: the text printer and the --stats
// tally are sinks, and so is any other output of `search` and `read`. The scan has decided
// every entry (`EntryScan`); a sink only shows or counts. Entries and views are borrowed for
// the call: a sink that keeps something copies it. Write errors propagate (BrokenPipe, Error).
class ScanSink {
  public:
    virtual ~ScanSink() = default;

    // An entry the filter matched.
    virtual void matched(const core::LogEntry& entry, const core::SessionView* view) = 0;
    // An entry shown for its place next to a match (-B, -A). Its view is the session as it
    // was when the entry was read.
    virtual void context(const core::LogEntry&, const core::SessionView*) {}
    // Entries were left out between the last entry shown and the next one ("--" in grep).
    virtual void group_break() {}
    // The next entry shown comes from the input `name` (its display name), or is dated `date`
    // (YYYY-MM-DD), and the last one shown did not.
    virtual void file_changed(std::string_view /*name*/) {}
    virtual void date_changed(std::string_view /*date*/) {}
    // Whether the sink wants file and date changes; one that shows no entry says no, which
    // spares the scan a lookup per match.
    virtual bool wants_changes() const { return true; }
    // The scan has read all its input.
    virtual void end() {}
};

}  // namespace tessly::app
