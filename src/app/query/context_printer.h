#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/output/entry_printer.h"
#include "app/query/entry_filter.h"
#include "core/fields/field_span.h"

namespace tessly::app {

class OutputSink;

// With --stats: what kinds of call data the matching entries hold.
struct FieldSpanTally {
    std::uint64_t entries_with_spans = 0;
    std::uint64_t in_messages = 0;
    std::uint64_t in_attached = 0;
    std::map<std::string, std::uint64_t, std::less<>> by_name;
    std::uint64_t total() const { return in_messages + in_attached; }
};

// The file an entry's line came from, by global line number.
using SourceLookup = std::function<std::optional<std::string_view>(std::uint64_t line_number)>;

// Prints matching entries the way grep prints matching lines: with -B/-A
// context counted in entries, "--" between groups that are not adjacent, and
// a marker line whenever the file or the calendar date changes.
class ContextPrinter {
  public:
    ContextPrinter(const PrintOptions& options, OutputSink& sink, const EntryFilter& filter,
                   SourceLookup lookup, std::size_t before, std::size_t after, bool stats);

    // One entry of the scan, in log order. Write errors propagate (BrokenPipe, Error).
    void handle(const core::LogEntry& entry, const core::SessionView* view);

    std::uint64_t seen() const { return seen_; }
    std::uint64_t matched() const { return matched_; }
    const KeptOutCounts& kept_out() const { return kept_out_; }
    FieldSpanTally field_spans() const;

  private:
    struct Buffered {
        std::string text;
        std::string timestamp;
        std::optional<std::string> file;
    };

    void print(const core::LogEntry& entry, const core::SessionView* view);
    void markers(const std::optional<std::string_view>& file, std::string_view timestamp);
    void marker(core::Category category, std::string_view message);
    void tally_spans(const core::LogEntry& entry);
    std::optional<std::string_view> file_of(const core::LogEntry& entry) const;

    PrintOptions options_;
    OutputSink& sink_;
    const EntryFilter& filter_;
    SourceLookup lookup_;
    std::size_t before_, after_;
    bool stats_;

    std::size_t pending_after_ = 0;
    std::deque<Buffered> ring_;
    std::uint64_t seen_ = 0, matched_ = 0;
    KeptOutCounts kept_out_;
    // The --stats tally, counted per span kind and named when it is read.
    std::uint64_t entries_with_spans_ = 0, spans_in_messages_ = 0, spans_in_attached_ = 0;
    std::array<std::uint64_t, static_cast<std::size_t>(core::SpanKind::Uuid) + 1> spans_by_kind_{};
    std::vector<core::FieldSpan> span_buffer_;
    core::SpanMemo span_memo_;
    bool printed_any_ = false;
    bool adjacent_ = false;
    std::optional<std::string> last_file_, last_date_;
    std::string scratch_;
};

}  // namespace tessly::app
