/*
 * Prints a scan grep-style, one entry per `handle` call in log order. Each verdict is counted
 * first. A match is then either tallied (--stats) or printed after the before-context ring; an
 * entry inside an after window is printed; any other entry is rendered into the ring. Markers go
 * out before the first printed entry of each new file or date, ring entries included.
 */
#include "app/query/context_printer.h"

#include "app/output/output_sink.h"
#include "core/fields/field_span.h"
#include "core/text/char_boundary.h"

namespace tessly::app {

ContextPrinter::ContextPrinter(const PrintOptions& options, OutputSink& sink,
                               const EntryFilter& filter, SourceLookup lookup, std::size_t before,
                               std::size_t after, bool stats)
    : options_(options),
      sink_(sink),
      filter_(filter),
      lookup_(std::move(lookup)),
      before_(before),
      after_(after),
      stats_(stats) {}

std::optional<std::string_view> ContextPrinter::file_of(const core::LogEntry& entry) const {
    // Without a lookup no entry has a file, so no file markers appear.
    if (!lookup_) return std::nullopt;
    return lookup_(entry.line_number);
}

void ContextPrinter::handle(const core::LogEntry& entry, const core::SessionView* view) {
    ++seen_;
    const Verdict verdict = filter_.verdict(entry);
    if (verdict.kind == Verdict::Kind::KeptOut) kept_out_.add(verdict.reason);

    if (verdict.kind == Verdict::Kind::Match) {
        ++matched_;
        if (stats_) {
            tally_spans(entry);
            return;
        }
        // With -A 1: match, context, match prints no "--". Match, context, unprinted entry, match
        // prints one, because that unprinted entry clears `adjacent_`.
        if ((before_ || after_) && printed_any_ && !adjacent_) sink_.write("--\n");
        for (auto& b : ring_) {
            markers(b.file, b.timestamp);
            sink_.write(b.text);
        }
        ring_.clear();
        print(entry, view);
        // A match restarts the after window, so overlapping windows join into one group.
        pending_after_ = after_;
        printed_any_ = adjacent_ = true;
        return;
    }
    if (stats_ || (!before_ && !after_)) return;
    if (pending_after_ > 0) {
        --pending_after_;
        printed_any_ = true;
        print(entry, view);
        return;
    }
    if (before_ > 0) {
        // The ring holds at most `before_` entries; with -B 2, three non-matches leave the last
        // two.
        if (ring_.size() == before_) ring_.pop_front();
        Buffered b;
        // The ring keeps rendered text and copies of the timestamp and file, not the entry itself.
        render_entry(b.text, options_, entry, view);
        b.timestamp = entry.timestamp;
        if (auto file = file_of(entry)) b.file.emplace(*file);
        ring_.push_back(std::move(b));
    }
    adjacent_ = false;
}

void ContextPrinter::print(const core::LogEntry& entry, const core::SessionView* view) {
    markers(file_of(entry), entry.timestamp);
    print_entry(options_, sink_, entry, view);
}

void ContextPrinter::markers(const std::optional<std::string_view>& file,
                             std::string_view timestamp) {
    if (file && (!last_file_ || *last_file_ != *file)) {
        marker(core::Category::FileChange, *file);
        last_file_.emplace(*file);
    }
    // The date is the timestamp's first 10 bytes, cut at a character boundary; a shorter timestamp
    // brings no date marker.
    if (timestamp.size() >= 10) {
        const auto date = core::cut_at_char_boundary(timestamp, 10);
        if (!last_date_ || *last_date_ != date) {
            marker(core::Category::DateChange, date);
            last_date_.emplace(date);
        }
    }
}

void ContextPrinter::marker(core::Category category, std::string_view message) {
    // A marker prints as a synthetic entry: its payload marks a file or date change, and its
    // message is the name or the date.
    core::LogEntry m;
    if (category == core::Category::FileChange)
        m.classification.payload = core::FileChangePayload{};
    else
        m.classification.payload = core::DateChangePayload{};
    m.message = std::string(message);
    print_entry(options_, sink_, m, nullptr);
}

// Runs for every matching entry of a --stats scan, so the spans go into one
// reused buffer and are counted by kind; names are looked up once at the end.
void ContextPrinter::tally_spans(const core::LogEntry& entry) {
    span_buffer_.clear();
    core::collect_entry_spans(entry, span_buffer_, span_memo_);
    if (span_buffer_.empty()) return;
    ++entries_with_spans_;
    for (const auto& span : span_buffer_) {
        ++spans_by_kind_[static_cast<std::size_t>(span.kind)];
        ++(span.origin ? spans_in_attached_ : spans_in_messages_);
    }
}

FieldSpanTally ContextPrinter::field_spans() const {
    FieldSpanTally tally;
    tally.entries_with_spans = entries_with_spans_;
    tally.in_messages = spans_in_messages_;
    tally.in_attached = spans_in_attached_;
    for (std::size_t k = 0; k < spans_by_kind_.size(); ++k)
        if (spans_by_kind_[k] > 0)
            tally.by_name.emplace(core::span_kind_name(static_cast<core::SpanKind>(k)),
                                  spans_by_kind_[k]);
    return tally;
}

}  // namespace tessly::app
