#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/entry/block_collector.h"
#include "core/entry/entry_gate.h"
#include "core/entry/entry_skimmer.h"
#include "core/entry/log_entry.h"
#include "core/entry/record_splitter.h"
#include "core/line.h"
#include "core/line_source.h"

namespace tessly::core {

struct StreamCounters {
    std::uint64_t lines_read = 0;           // physical lines
    std::uint64_t orphan_lines = 0;         // plain lines met while no entry was open
    std::uint64_t entry_lines = 0;          // 1 + attached lines, per entry handed out or skipped
    std::uint64_t leading_blank_lines = 0;  // blank lines met while no entry was open (dropped)
    std::uint64_t split_pieces = 0;         // pieces of glued lines taken from the queue
    std::uint64_t dropped_attached = 0;     // attached lines refused by a full store
    std::uint64_t skipped_entries = 0;      // entries the gate ruled out (never handed out)
    bool operator==(const StreamCounters&) const = default;
};

// Turns the lines of a line source into log entries, in order.
//
// Three units share the work: a `RecordSplitter` cuts each physical line into the records
// mod_logfile glued together (marking a piece its write buffer truncated with a warning); the
// stream assembles the pieces into entries and their blocks; an `EntrySkimmer` holds, as read,
// the pieces of an entry a gate may rule out, so only the entries that may be wanted are built.
//
// A boundary between two files of a chain (`PullStatus::Boundary`) closes the open entry and
// resets what is tracked per file. When a follower reports that it
// is idle, the open entry is handed out so that it need not wait for the next record.
class EntryStream {
  public:
    // `record_orphans` keeps every orphan line for `unclassified_lines`. `attached_limit` caps
    // the bytes of each entry's attached lines (tests lower it).
    explicit EntryStream(std::unique_ptr<LineSource> source, bool record_orphans = false,
                         std::uint64_t attached_limit = AttachedLines::kDefaultLimit);

    // The next entry, or nothing once the source is exhausted.
    std::optional<LogEntry> next();
    // The same without a copy: the entry stays valid until the next call, and its storage is
    // then reused, so a consumer that only looks at each entry costs no allocation per entry.
    // The caller may change the entry or move it out; the stream rebuilds the slot either way.
    // Null once the source is exhausted.
    LogEntry* advance();

    // From now on, entries whose lines do not hold every term of `gate` are counted in
    // `skipped_entries` and never handed out; every other entry comes out exactly as it would
    // without a gate. The gate must outlive the stream; nullptr removes it.
    void set_gate(const EntryGate* gate) { gate_ = gate; }

    const StreamCounters& counters() const { return counters_; }
    const std::vector<UnclassifiedLine>& unclassified_lines() const { return unclassified_; }

  private:
    // A piece of a glued line waiting for its turn.
    struct PendingPiece {
        std::string text;
        bool truncated = false;
    };

    bool read_physical_line();
    // One piece of a physical line (usually the whole line), parsed; `truncated` when the
    // write buffer cut it.
    void process_piece(std::string_view piece, const LogLine& line, bool truncated);
    // Starts the entry `piece` begins: skimmed when the gate allows, built otherwise.
    // `warning_waiting`: a warning of an earlier piece is still waiting for an entry.
    void open_entry(std::string_view piece, const LogLine& line, bool truncated,
                    bool warning_waiting);
    void start_entry(const LogLine& line);
    // Skimming: the lines of an entry the gate may rule out are only kept as read.
    bool may_skim(const LogLine& line, bool warning_waiting) const;
    // Takes `piece` into the skimmed entry; false when it begins a new entry instead (the
    // skimmed one is then dropped).
    bool skim_piece(std::string_view piece, const LogLine& line, bool truncated);
    // The skimmed lines hold every term after all: they are processed again, normally.
    void replay_skimmed();
    void drop_skimmed();
    void attach(std::string_view piece);
    void feed_warning(std::optional<EntryWarning> warning);
    // Finishes the entry under construction and makes it the one to hand out.
    void finish_entry();
    bool codec_continuation(const LogLine& line) const;

    std::unique_ptr<LineSource> source_;
    bool record_orphans_;
    std::uint64_t attached_limit_;
    bool exhausted_ = false;
    std::uint64_t line_number_ = 0;

    RecordSplitter splitter_;
    std::string last_timestamp_;
    std::deque<PendingPiece> pending_pieces_;
    bool current_cut_ = false;
    bool previous_cut_ = false;

    // Entries are built in two slots that take turns, so that the one handed out stays valid
    // while the next is begun.
    std::array<LogEntry, 2> slots_;
    LogEntry* entry_ = nullptr;  // the entry under construction, if any
    LogEntry* done_ = nullptr;   // the finished entry to hand out, if any
    BlockCollector collector_;
    std::optional<EntryWarning> pending_warning_;

    StreamCounters counters_;
    std::vector<UnclassifiedLine> unclassified_;

    const EntryGate* gate_ = nullptr;
    EntrySkimmer skimmer_;
    bool replaying_ = false;
};

}  // namespace tessly::core
