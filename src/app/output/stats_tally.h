#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/query/scan_sink.h"
#include "core/fields/field_span.h"

namespace tessly::app {

// With --stats: what kinds of call data the matching entries hold.
struct FieldSpanTally {
    std::uint64_t entries_with_spans = 0;
    std::uint64_t in_messages = 0;
    std::uint64_t in_attached = 0;
    std::map<std::string, std::uint64_t, std::less<>> by_name;
    std::uint64_t total() const { return in_messages + in_attached; }
    // Adds the spans of another stretch of the input.
    void add(const FieldSpanTally& other);
};

// The sink of a --stats scan: shows nothing, and counts the field spans of every match.
class StatsTally final : public ScanSink {
  public:
    void matched(const core::LogEntry& entry, const core::SessionView* view) override;
    SinkNeeds needs() const override { return {.changes = false}; }

    FieldSpanTally field_spans() const;

  private:
    // Counted per span kind and named when read; the spans of one entry go into one reused
    // buffer.
    std::uint64_t entries_with_spans_ = 0, spans_in_messages_ = 0, spans_in_attached_ = 0;
    std::array<std::uint64_t, static_cast<std::size_t>(core::SpanKind::Uuid) + 1> spans_by_kind_{};
    std::vector<core::FieldSpan> span_buffer_;
    core::SpanMemo span_memo_;
};

}  // namespace tessly::app
