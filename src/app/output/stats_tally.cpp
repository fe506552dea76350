/*
 * Counts the field spans of matching entries for --stats. `matched` collects each entry's spans
 * into a reused buffer and bumps a counter per kind. `field_spans` turns the kind indexes into
 * names when it is read.
 */
#include "app/output/stats_tally.h"

namespace tessly::app {

void FieldSpanTally::add(const FieldSpanTally& other) {
    entries_with_spans += other.entries_with_spans;
    in_messages += other.in_messages;
    in_attached += other.in_attached;
    // Adds counts name by name; a name that is only in `other` is added with its count.
    for (const auto& [name, count] : other.by_name) by_name[name] += count;
}

void StatsTally::matched(const core::LogEntry& entry, const core::SessionView*) {
    span_buffer_.clear();
    core::collect_entry_spans(entry, span_buffer_, span_memo_);
    // An entry without spans does not count toward `entries_with_spans_`.
    if (span_buffer_.empty()) return;
    ++entries_with_spans_;
    for (const auto& span : span_buffer_) {
        ++spans_by_kind_[static_cast<std::size_t>(span.kind)];
        // A span with an origin counts as attached; one without counts as in the message.
        ++(span.origin ? spans_in_attached_ : spans_in_messages_);
    }
}

FieldSpanTally StatsTally::field_spans() const {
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
