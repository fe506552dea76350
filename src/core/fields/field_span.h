#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/log_entry.h"
#include "core/fields/span_kind.h"

namespace tessly::core {

// Where a span lies: nothing for the entry's message, else the index of the
// attached line (from 0).
using SpanOrigin = std::optional<std::uint32_t>;

// One piece of call data: a byte range [start, end) of the message text, or
// of the whole attached line (prefix included) for an attached line.
struct FieldSpan {
    SpanOrigin origin;
    std::size_t start = 0;
    std::size_t end = 0;
    SpanKind kind = SpanKind::VariableValue;

    bool operator==(const FieldSpan&) const = default;
};

// The spans of a message text, sorted: by start, longer first, then by the
// kind's rank. Spans may overlap.
std::vector<FieldSpan> message_spans(std::string_view message);

// The spans of a full attached line (split with the log line grammar), with
// origin `index` and offsets into the whole line, sorted as above; UUIDs in
// the line's prefix (a channel UUID before the message) count too.
std::vector<FieldSpan> line_spans(std::string_view line, std::uint32_t index);

// The same two, appended to `out` (each appended part sorted on its own).
void append_message_spans(std::string_view message, std::vector<FieldSpan>& out);
void append_line_spans(std::string_view line, std::uint32_t index, std::vector<FieldSpan>& out);

// An entry's message spans followed by each attached line's spans in line
// order.
std::vector<FieldSpan> entry_spans(const LogEntry& entry);

// What collect_entry_spans keeps from one text to the next: the channel name
// it read last and where that name's IP address lies. Every line of a call
// names the call's channel, so the address is mostly read once per call.
class SpanMemo {
  private:
    friend class SpanFinder;
    std::string channel_;
    std::size_t address_start_ = 0, address_end_ = 0;  // empty: no address
};

// The spans entry_spans finds, appended to `out` in no set order, for callers
// that only count them (--stats, once per entry, with one memo for the whole
// run). The message's category is taken from the entry's classification,
// which the entry stream makes of the same text, so the message is classified
// again only when its spans are read from more than the category.
void collect_entry_spans(const LogEntry& entry, std::vector<FieldSpan>& out, SpanMemo& memo);

}  // namespace tessly::core
