/*
 * Checks that StatsTally counts field spans of matched entries: only the message with a channel
 * name and UUID has spans, none lie in attached lines, and the tally asks for no change tracking.
 */
#include "app/output/stats_tally.h"

#include <gtest/gtest.h>

#include "core/message/classify.h"

namespace tessly::app {
namespace {

TEST(StatsTally, CountsTheFieldSpansOfMatches) {
    StatsTally tally;
    core::LogEntry e;
    e.message = "New Channel sofia/internal/1000@10.0.0.1 [0f6d3a2e-5b8c-4d1e-9f2a-7c3b1e4d5a60]";
    e.classification = core::classify(e.message);
    tally.matched(e, nullptr);
    core::LogEntry none;
    none.message = "nothing here";
    tally.matched(none, nullptr);
    const FieldSpanTally spans = tally.field_spans();
    EXPECT_EQ(spans.entries_with_spans, 1u);
    EXPECT_EQ(spans.in_attached, 0u);
    EXPECT_GT(spans.in_messages, 0u);
    EXPECT_EQ(spans.total(), spans.in_messages);
    EXPECT_FALSE(tally.needs().changes);
}

}  // namespace
}  // namespace tessly::app
