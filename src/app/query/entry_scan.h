#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/query/entry_filter.h"
#include "app/query/scan_sink.h"
#include "core/entry/log_entry.h"
#include "core/session/session_state.h"

namespace tessly::app {

// The input a line came from, by global line number: its display name and the global number
// of its first line.
struct SourceAt {
    std::string_view name;
    std::uint64_t first_line = 1;
};
using SourceLookup = std::function<std::optional<SourceAt>(std::uint64_t line_number)>;

// How many entries to show around each match, as grep's -B and -A count lines.
struct ContextWindow {
    // What the entries held for -B may take, all told: past it the oldest are let go, so a
    // huge -B before a rare match cannot hold a whole log in memory.
    static constexpr std::size_t kDefaultBeforeBytes = std::size_t{64} << 20;

    std::size_t before = 0;
    std::size_t after = 0;
    std::size_t before_bytes = kDefaultBeforeBytes;
    bool empty() const { return before == 0 && after == 0; }
};

// What the filter said about the entries of a scan.
struct ScanCounts {
    std::uint64_t seen = 0;
    std::uint64_t matched = 0;
    KeptOutCounts kept_out;
    // Some -B context was let go to keep the held entries within their byte limit.
    bool context_shortened = false;
};

// The decisions of `search` and `read`, between the entry stream and a sink: asks the filter
// for each entry's verdict, counts them, keeps the context window and tells the sink what to
// show, grep's way: -B/-A context counted in entries, a group break between groups that are
// not adjacent, a file or date change before the first entry shown from another input or
// another day. One scan lives for all the inputs of a run, so groups and changes go on across
// file boundaries.
class EntryScan {
  public:
    // `lookup` may be empty (no file names). `filter` and `sink` must outlive the scan.
    EntryScan(const EntryFilter& filter, ScanSink& sink, SourceLookup lookup, ContextWindow window);

    // One entry, in log order, and its session if tracked.
    void handle(const core::LogEntry& entry, const core::SessionView* view);

    const ScanCounts& counts() const { return counts_; }

  private:
    // An entry kept for -B: a copy, with its session as it was then. The slots are reused, so
    // the copies keep their storage from entry to entry.
    struct Held {
        core::LogEntry entry;
        std::optional<core::SessionView> view;
        std::size_t bytes = 0;
    };

    void hold(const core::LogEntry& entry, const core::SessionView* view);
    void let_go_oldest();
    void replay_held();
    void show_changes(const core::LogEntry& entry);

    const EntryFilter& filter_;
    ScanSink& sink_;
    SourceLookup lookup_;
    ContextWindow window_;
    SinkNeeds needs_;

    ScanCounts counts_;
    std::size_t pending_after_ = 0;
    std::deque<Held> held_;    // oldest first, at most `window_.before`
    std::vector<Held> spare_;  // slots let go, kept for their storage
    std::size_t held_bytes_ = 0;
    bool shown_any_ = false;
    bool adjacent_ = false;  // the last entry handed in was shown
    std::optional<std::string> last_file_, last_date_;
};

}  // namespace tessly::app
