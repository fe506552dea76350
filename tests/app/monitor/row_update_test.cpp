/*
 * Tests how build_row_update and fill_row_update turn one log entry and its session state into a
 * RowUpdate for the call table. An entry with both a UUID and a timestamp yields one update. Its
 * kind comes from the message text, while caller, callee, direction and context come from session
 * data through a fixed order of fallbacks. The builder takes two session pointers. The tests pass
 * the tracker's view for both, or null for the first as after a drop, and check that reusing one
 * update object matches building a fresh one.
 */
#include "app/monitor/row_update.h"

#include <gtest/gtest.h>

#include "monitor_test_support.h"

namespace tessly::test {
namespace {

using app::Direction;
using app::UpdateKind;

TEST(RowUpdate, KindOfEachEntry) {
    const struct {
        std::string message;
        UpdateKind kind;
    } cases[] = {
        {"New Channel sofia/internal/1000@10.0.0.1 [" + std::string(kA) + "]",
         UpdateKind::NewChannel},
        {"Hangup sofia/internal/1000@10.0.0.1 [CS_EXECUTE] [NORMAL_CLEARING]", UpdateKind::Ended},
        {"(sofia/internal/1000@10.0.0.1) State Change CS_REPORTING -> CS_DESTROY",
         UpdateKind::Ended},
        // A lifecycle message hangs up by the words "Hangup" and "Destroy", exactly.
        {"Close Channel sofia/internal/1000@10.0.0.1 [CS_DESTROY]", UpdateKind::Progress},
        {"sofia/internal/1000@10.0.0.1 Destroy", UpdateKind::Ended},
        // A state change towards hangup is progress; only lifecycle messages hang up by name.
        {"(sofia/internal/1000@10.0.0.1) State Change CS_EXECUTE -> CS_HANGUP",
         UpdateKind::Progress},
        {"(sofia/internal/1000@10.0.0.1) Callstate Change RINGING -> ACTIVE", UpdateKind::Progress},
        {"Session 12 (sofia/internal/1000@10.0.0.1) Ended", UpdateKind::Progress},
        {"EXECUTE [depth=0] sofia/internal/1000@10.0.0.1 answer()", UpdateKind::Progress},
    };
    // Each message goes through its own one-line stream, so no earlier entry's session state
    // affects the kind.
    for (const auto& c : cases) {
        const auto updates = updates_of({log_line(kA, "14:07:09.100000", c.message)});
        ASSERT_EQ(updates.size(), 1u) << c.message;
        EXPECT_EQ(updates[0].kind, c.kind) << c.message;
        EXPECT_EQ(updates[0].uuid, kA);
        // The timestamp is the whole date and time from the line prefix, microseconds included.
        EXPECT_EQ(updates[0].timestamp, "2024-03-05 14:07:09.100000");
    }
}

TEST(RowUpdate, EntriesWithoutUuidOrTimestampMakeNone) {
    // A line without the leading UUID yields nothing. A hand-built entry with a UUID but no
    // timestamp yields nothing either, even with no session data.
    EXPECT_TRUE(updates_of({log_line("", "14:07:09.100000", "Starting profile internal")}).empty());
    core::LogEntry no_time;
    no_time.uuid = std::string(kA);
    EXPECT_FALSE(app::build_row_update(no_time, nullptr, nullptr));
}

// Caller, callee and direction come from CHANNEL_DATA fields first, then from the
// variables FreeSWITCH sets, then from the dialplan's "Processing" line.
TEST(RowUpdate, FieldsFallBackInOrder) {
    const std::vector<std::string> lines = {
        new_channel(kA, "14:07:09.100000"),
        log_line(kA, "14:07:09.200000", "Processing Alice <1000>->1001 in context default"),
        log_line(kA, "14:07:09.300000", "CHANNEL_DATA:"),
        std::string(kA) + " Call-Direction: [outbound]",
        std::string(kA) + " Caller-Caller-ID-Number: [+15550001]",
        std::string(kA) + " Caller-Destination-Number: [+15550002]",
        std::string(kA) + " variable_sip_from_user: [2000]",
        std::string(kA) + " variable_direction: [inbound]",
        new_channel(kB, "14:07:10.100000"),
        log_line(kB, "14:07:10.200000", "Processing Bob <3000>->3001 in context public"),
        log_line(kB, "14:07:10.300000", "CHANNEL_DATA:"),
        std::string(kB) + " variable_sip_from_user: [4000]",
        std::string(kB) + " variable_sip_to_user: [4001]",
        std::string(kB) + " variable_direction: [inbound]",
        new_channel(kC, "14:07:11.100000"),
        log_line(kC, "14:07:11.200000", "Processing Carol <5000>->5001 in context lab"),
        log_line(kC, "14:07:11.300000", "CHANNEL_DATA:"),
        std::string(kC) + " variable_direction: [sideways]",
        log_line(kC, "14:07:11.400000", "EXECUTE [depth=0] sofia/internal/1000 answer()"),
    };
    const auto updates = updates_of(lines);
    // Ten updates: each of the three legs gives new channel, Processing and CHANNEL_DATA, and C
    // adds its EXECUTE. The field lines after CHANNEL_DATA join that entry and add none of their
    // own.
    ASSERT_EQ(updates.size(), 10u);
    const app::RowUpdate& a = updates[2];  // after A's CHANNEL_DATA
    // A's CHANNEL_DATA numbers win over the sip user and the Processing values, and its
    // Call-Direction outbound wins over variable_direction inbound.
    EXPECT_EQ(a.caller, "+15550001");
    EXPECT_EQ(a.callee, "+15550002");
    EXPECT_EQ(a.direction, Direction::Outbound);
    // Context comes from the Processing line for all three legs.
    EXPECT_EQ(a.context, "default");
    const app::RowUpdate& b = updates[5];
    // B lacks the caller and destination numbers, so the sip from and to users are used, and the
    // direction comes from variable_direction.
    EXPECT_EQ(b.caller, "4000");
    EXPECT_EQ(b.callee, "4001");
    EXPECT_EQ(b.direction, Direction::Inbound);
    EXPECT_EQ(b.context, "public");
    const app::RowUpdate& c = updates[9];
    // C has only a direction word the parser does not know, so caller and callee come from the
    // Processing line and the direction stays Unknown.
    EXPECT_EQ(c.caller, "5000");
    EXPECT_EQ(c.callee, "5001");
    EXPECT_EQ(c.direction, Direction::Unknown);
    EXPECT_EQ(c.context, "lab");
}

// After the reader dropped a session, only what the entry's own view carried is known.
TEST(RowUpdate, DroppedSessionKeepsTheViewOnly) {
    core::LogEntry entry;
    entry.uuid = std::string(kA);
    entry.timestamp = "2024-03-05 14:07:09.100000";
    core::SessionView view;
    view.other_leg = std::string(kB);
    view.first_context = "default";
    view.caller_id_number = "1000";
    view.direction = core::CallDirection::Inbound;
    view.call_state = core::CallState::ACTIVE;
    // With the first pointer null, only the view is used. It gives the B-leg, context and call
    // state, but caller and direction stay unset even though the view has them.
    const auto u = app::build_row_update(entry, nullptr, &view);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->b_leg, kB);
    EXPECT_EQ(u->context, "default");
    EXPECT_EQ(u->call_state, core::CallState::ACTIVE);
    EXPECT_EQ(u->caller, std::nullopt);
    EXPECT_EQ(u->direction, Direction::Unknown);

    // With neither pointer the update still carries the UUID and timestamp, and an entry with no
    // message gets kind Progress.
    const auto bare = app::build_row_update(entry, nullptr, nullptr);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->b_leg, std::nullopt);
    EXPECT_EQ(bare->kind, UpdateKind::Progress);
}

// A reused update must not keep a value of the entry before.
TEST(RowUpdate, ReusedUpdateForgetsEarlierValues) {
    core::LogEntry entry;
    entry.uuid = std::string(kA);
    entry.timestamp = "2024-03-05 14:07:09.100000";
    core::SessionState full;
    full.other_leg = std::string(kB);
    full.caller_id_number = "1000";
    full.channel_state = core::ChannelState::CS_EXECUTE;
    app::RowUpdate reused;
    // fill_row_update writes into an update the caller already has and returns whether the entry
    // gave one.
    ASSERT_TRUE(app::fill_row_update(entry, &full, &full, reused));
    EXPECT_EQ(reused.caller, "1000");
    const core::SessionState empty;
    // Filling from empty state must clear caller and channel state, so the reused object equals a
    // freshly built update.
    ASSERT_TRUE(app::fill_row_update(entry, &empty, &empty, reused));
    EXPECT_EQ(reused, *app::build_row_update(entry, &empty, &empty));
}

}  // namespace
}  // namespace tessly::test
