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
#include "core/entry/entry_skip.h"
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
    std::uint64_t unkept_attached = 0;      // attached lines past an entry's limit (counted)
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
    // `record_orphans` keeps every orphan line for `unclassified_lines`. `attached_limit` is
    // what each entry keeps of its attached lines (tests lower it).
    explicit EntryStream(std::unique_ptr<LineSource> source, bool record_orphans = false,
                         AttachedLimit attached_limit = {});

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

    // From now on, the attached lines an entry does not keep are tested for the terms of
    // `probe`, and the terms they hold are set in the entry's `more_attached_terms`, so that a
    // filter still sees what they hold. The probe must outlive the stream; nullptr removes it.
    void set_probe(const EntryGate* probe) { probe_ = probe; }

    const StreamCounters& counters() const { return counters_; }
    const std::vector<UnclassifiedLine>& unclassified_lines() const { return unclassified_; }

  private:
    // A piece of a glued line waiting for its turn.
    struct PendingPiece {
        std::string text;
        bool truncated = false;
    };

    bool read_physical_line();
    // With a gate that can search many lines at once, and no built entry open: passes over the
    // buffered lines up to the entry of the next line that may hold the searched term,
    // counting the entries passed. True when it passed any.
    bool skip_ahead();
    // Where the searched term may next occur in `run`, found once per stretch of input.
    std::size_t next_hit(const LineRun& run);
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
    // Whether the entry keeps no more attached lines: `piece` is then counted and probed, and
    // neither stored nor parsed into the entry's block.
    bool passes_over(std::string_view piece);
    void attach(std::string_view piece);
    void feed_warning(std::optional<EntryWarning> warning);
    // Finishes the entry under construction and makes it the one to hand out.
    void finish_entry();
    bool codec_continuation(const LogLine& line) const;

    std::unique_ptr<LineSource> source_;
    bool record_orphans_;
    AttachedLimit attached_limit_;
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
    const EntryGate* probe_ = nullptr;
    EntrySkimmer skimmer_;
    bool replaying_ = false;

    // Searching ahead (`skip_ahead`): positions in the current source's input.
    RecordSplitter skip_splitter_;       // scratch for planning, so its storage is reused
    std::uint64_t read_one_by_one_ = 0;  // lines to read before searching ahead again
    std::uint64_t searched_to_ = 0;      // no line that ends before this holds the term
    std::optional<std::uint64_t> hit_;   // a byte of the next line that may hold it
};

}  // namespace tessly::core
