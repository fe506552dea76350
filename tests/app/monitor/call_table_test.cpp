/*
 * Drives CallTable with row updates and monitor-clock times. It checks which A-legs get rows, how
 * rows are ordered, how ended rows linger and expire, how a context filter keeps or gives up
 * calls, and when a call's UUID is sent to the forget queue. table_with pairs each table with the
 * receiving end of a string channel, so a test can read what the table forgot. kT0 is the
 * monitor-clock time passed with updates, separate from the log timestamps inside them.
 */
#include "app/monitor/call_table.h"

#include <gtest/gtest.h>

#include "monitor_test_support.h"

namespace tessly::test {
namespace {

using app::CallTable;
using app::ContextFilter;
using app::ForgetSender;
using app::MonitorClock;
using app::UpdateKind;
using namespace std::chrono_literals;

// Linger is measured from the monitor-clock time passed with an Ended update, not from the log
// timestamps.
const MonitorClock::time_point kT0 = MonitorClock::time_point{} + 1000h;

// Returns everything queued since the last take, so each check sees only the newest forgets.
struct Forgotten {
    app::Channel<std::string>::Receiver receiver;
    std::vector<std::string> take() {
        std::vector<std::string> out;
        receiver.drain(out);
        return out;
    }
};

// A table with a forget queue, and the queue's other end.
std::pair<std::unique_ptr<CallTable>, Forgotten> table_with(
    ContextFilter filter = {}, std::chrono::nanoseconds linger = 3600s) {
    // The sender goes into the table and the receiver to the test. The default linger of an hour
    // keeps ended rows through every test that never expires that far.
    auto [sender, receiver] = app::Channel<std::string>::make();
    return {std::make_unique<CallTable>(std::move(filter), std::move(sender), linger),
            Forgotten{std::move(receiver)}};
}

// Returns a copy of the update that carries a context, which the filter needs to decide on a row.
app::RowUpdate with_context(app::RowUpdate u, std::string context) {
    u.context = std::move(context);
    return u;
}

const std::string kTime1 = "2024-03-05 14:07:09.100000";
const std::string kTime2 = "2024-03-05 14:07:10.100000";
const std::string kTime3 = "2024-03-05 14:07:11.100000";

TEST(CallTable, OnlyNewChannelCreatesARow) {
    auto [table, forgotten] = table_with();
    // Progress and Ended updates for a UUID without a row create none; only NewChannel does.
    table->apply_update(update(kA, kTime1, UpdateKind::Progress), kT0);
    table->apply_update(update(kA, kTime1, UpdateKind::Ended), kT0);
    EXPECT_EQ(table->size(), 0u);
    // The session of a leg that ended without a row is of no use to the table.
    EXPECT_EQ(forgotten.take(), std::vector<std::string>{std::string(kA)});

    // started_at keeps the NewChannel timestamp, while last_seen_at and latest_timestamp follow
    // the newest update.
    table->apply_update(update(kB, kTime2, UpdateKind::NewChannel), kT0);
    table->apply_update(update(kB, kTime3, UpdateKind::Progress), kT0);
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(table->row(0).a_leg, kB);
    EXPECT_EQ(table->row(0).started_at, kTime2);
    EXPECT_EQ(table->row(0).last_seen_at, kTime3);
    EXPECT_EQ(table->latest_timestamp(), kTime3);
    EXPECT_EQ(table->active_count(), 1u);
}

// A's own log: New Channel, a bridge that names B as the other leg, and A's hangup.
TEST(CallTable, BridgedCallEndsAtItsHangup) {
    const std::vector<std::string> log = {
        new_channel(kA, "14:07:09.100000"),
        log_line(kA, "14:07:09.200000",
                 "EXECUTE [depth=0] sofia/internal/1000@10.0.0.1 bridge({origination_uuid=" +
                     std::string(kB) + "}sofia/internal/1001@10.0.0.2)"),
        log_line(kA, "14:07:30.000000",
                 "(sofia/internal/1000@10.0.0.1) Callstate Change "
                 "RINGING -> ACTIVE"),
        hangup(kA, "14:08:00.000000"),
        hangup(kA, "14:08:05.000000"),
    };
    auto [table, forgotten] = table_with();
    // The bridge line names B through origination_uuid, which fills b_leg while the row stays
    // keyed by A.
    for (const auto& u : updates_of(log)) table->apply_update(u, kT0);
    ASSERT_EQ(table->size(), 1u);  // B never announced itself
    const app::CallRow& row = table->row(0);
    EXPECT_EQ(row.b_leg, kB);
    EXPECT_EQ(row.hung_up_at, "2024-03-05 14:08:00.000000");  // the first hangup counts
    EXPECT_EQ(row.last_seen_at, "2024-03-05 14:08:05.000000");
    // After the hangup the row leaves the active count but stays in the table.
    EXPECT_EQ(table->active_count(), 0u);

    for (const auto& u : updates_of({new_channel(kB, "14:09:00.000000")}))
        table->apply_update(u, kT0);
    // B's own New Channel creates a second row, listed first because it is active, ahead of the
    // ended A.
    EXPECT_EQ(table->a_legs(), (std::vector<std::string>{std::string(kB), std::string(kA)}));
}

// Active rows first, then ended ones; the row created last first within each.
TEST(CallTable, OrderByStateThenCreation) {
    auto [table, forgotten] = table_with();
    for (auto uuid : {kA, kB, kC})
        table->apply_update(update(uuid, kTime1, UpdateKind::NewChannel), kT0);
    EXPECT_EQ(table->a_legs(),
              (std::vector<std::string>{std::string(kC), std::string(kB), std::string(kA)}));
    table->apply_update(update(kB, kTime2, UpdateKind::Ended), kT0);
    // C ends a clock second later than B, yet among ended rows C still comes first because it was
    // created after B.
    table->apply_update(update(kC, kTime2, UpdateKind::Ended), kT0 + 1s);
    EXPECT_EQ(table->a_legs(),
              (std::vector<std::string>{std::string(kA), std::string(kC), std::string(kB)}));
    // index_of reports the position in this sorted order, not in creation order.
    EXPECT_EQ(table->index_of(kB), 2u);
    EXPECT_EQ(table->active_count(), 1u);
}

TEST(CallTable, EndedRowsLingerOnTheMonitorClock) {
    auto [table, forgotten] = table_with({}, 60s);
    for (auto uuid : {kA, kB, kC})
        table->apply_update(update(uuid, kTime1, UpdateKind::NewChannel), kT0);
    table->apply_update(update(kA, kTime2, UpdateKind::Ended), kT0);
    table->apply_update(update(kB, kTime2, UpdateKind::Ended), kT0);
    // B is selected so the test can show where the selection goes when its row expires.
    table->select(std::string(kB));

    // 59 seconds after the Ended updates, both ended rows are still inside the 60-second linger.
    table->expire_lingering(kT0 + 59s);
    EXPECT_EQ(table->size(), 3u);
    EXPECT_TRUE(forgotten.take().empty());
    table->expire_lingering(kT0 + 60s);  // exactly the linger counts as expired
    EXPECT_EQ(table->a_legs(), std::vector<std::string>{std::string(kC)});
    // In row order: B was created after A.
    EXPECT_EQ(forgotten.take(), (std::vector<std::string>{std::string(kB), std::string(kA)}));
    // With the selected row gone, the selection moves to C, the one row left.
    EXPECT_EQ(table->selected(), std::string(kC));

    // C ends at 61 seconds, so at 200 seconds it is 139 seconds past its end, beyond the 60-second
    // linger, and the emptied table clears the selection.
    table->apply_update(update(kC, kTime3, UpdateKind::Ended), kT0 + 61s);
    table->expire_lingering(kT0 + 200s);
    EXPECT_EQ(table->size(), 0u);
    EXPECT_EQ(table->selected(), std::nullopt);
}

TEST(CallTable, LingerLongerThanTheClockReaches) {
    // UINT64_MAX seconds is more than a nanoseconds duration can hold. The test expects a linger
    // under which a row ended at kT0 still survives a century, so the conversion must not wrap
    // into a short or negative linger.
    auto [table, forgotten] = table_with({}, app::linger_of_seconds(UINT64_MAX));
    table->apply_update(update(kA, kTime1, UpdateKind::NewChannel), kT0);
    table->apply_update(update(kA, kTime2, UpdateKind::Ended), kT0);
    table->expire_lingering(kT0 + 24h * 365 * 100);
    EXPECT_EQ(table->size(), 1u);
    EXPECT_EQ(app::linger_of_seconds(30), 30s);
}

TEST(CallTable, ZeroLingerDropsAtTheNextCycle) {
    auto [table, forgotten] = table_with({}, 0s);
    table->apply_update(update(kA, kTime1, UpdateKind::NewChannel), kT0);
    table->apply_update(update(kA, kTime2, UpdateKind::Ended), kT0);
    EXPECT_EQ(table->size(), 1u);
    // The Ended update alone keeps the row; an expire pass at the very same clock time then
    // removes it.
    table->expire_lingering(kT0);
    EXPECT_EQ(table->size(), 0u);
    EXPECT_EQ(forgotten.take(), std::vector<std::string>{std::string(kA)});
}

TEST(CallTable, IncludeKeepsRowsUntilTheirContextIsKnown) {
    // In include mode, rows whose context is not yet known are kept, and a context outside the
    // list gives the call up.
    auto [table, forgotten] = table_with(app::parse_context_filter("default,public"));
    for (auto uuid : {kA, kB, kC})
        table->apply_update(update(uuid, kTime1, UpdateKind::NewChannel), kT0);
    EXPECT_EQ(table->size(), 3u);  // no context yet
    table->apply_update(with_context(update(kA, kTime2, UpdateKind::Progress), "public"), kT0);
    table->apply_update(with_context(update(kB, kTime2, UpdateKind::Progress), "lab"), kT0);
    EXPECT_EQ(table->a_legs(), (std::vector<std::string>{std::string(kC), std::string(kA)}));
    // given_up remembers B, so later updates for it cannot bring the row back.
    EXPECT_TRUE(table->given_up(kB));

    // A given-up call stays out; its session is dropped when it ends.
    table->apply_update(with_context(update(kB, kTime3, UpdateKind::Progress), "default"), kT0);
    // Even a later context that would pass does not revive a given-up call, and nothing is
    // forgotten yet.
    EXPECT_FALSE(table->find(kB));
    EXPECT_TRUE(forgotten.take().empty());
    // Ending a given-up call clears its mark and forgets its UUID at once, without any linger.
    table->apply_update(update(kB, kTime3, UpdateKind::Ended), kT0);
    EXPECT_FALSE(table->given_up(kB));
    EXPECT_EQ(forgotten.take(), std::vector<std::string>{std::string(kB)});
}

TEST(CallTable, ExcludeDropsListedContextsOnly) {
    // Exclude mode drops only listed contexts, so C with no context and B in default both stay.
    auto [table, forgotten] = table_with(app::parse_context_filter("-internal,-lab"));
    for (auto uuid : {kA, kB, kC})
        table->apply_update(update(uuid, kTime1, UpdateKind::NewChannel), kT0);
    table->apply_update(with_context(update(kA, kTime2, UpdateKind::Progress), "lab"), kT0);
    table->apply_update(with_context(update(kB, kTime2, UpdateKind::Progress), "default"), kT0);
    EXPECT_EQ(table->a_legs(), (std::vector<std::string>{std::string(kC), std::string(kB)}));
    EXPECT_TRUE(table->given_up(kA));
}

TEST(CallTable, ContextFilterText) {
    using Mode = ContextFilter::Mode;
    // The first entry's leading dash picks exclude mode, and in that mode each entry loses one
    // leading dash; in include mode a dash stays part of the name. Spaces are trimmed and empty
    // entries dropped, and no entries at all means Mode::None.
    const struct {
        const char* text;
        ContextFilter filter;
    } cases[] = {
        {"default,public", {Mode::Include, {"default", "public"}}},
        {" default , public ,", {Mode::Include, {"default", "public"}}},
        {"-internal,-lab", {Mode::Exclude, {"internal", "lab"}}},
        {"-internal,lab", {Mode::Exclude, {"internal", "lab"}}},
        {"default,-lab", {Mode::Include, {"default", "-lab"}}},  // "-" only leads on the first
        {"--x", {Mode::Exclude, {"-x"}}},
        {" , ,", {Mode::None, {}}},
        {"", {Mode::None, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(app::parse_context_filter(c.text), c.filter) << c.text;
}

TEST(CallTable, LatestTimestampIsTheGreatestSeen) {
    auto [table, forgotten] = table_with();
    // latest_timestamp keeps the maximum, so an older timestamp arriving later does not lower it,
    // even from Progress updates that create no row.
    table->apply_update(update(kA, kTime2, UpdateKind::Progress), kT0);
    table->apply_update(update(kA, kTime1, UpdateKind::Progress), kT0);
    EXPECT_EQ(table->latest_timestamp(), kTime2);
}

// When the reader is gone, forgetting stops quietly.
TEST(CallTable, ForgetQueueWithoutReader) {
    auto [table, forgotten] = table_with({}, 0s);
    // Replacing the receiver drops the reading end, and the updates and expire pass below must
    // still complete and empty the table.
    forgotten.receiver = {};
    table->apply_update(update(kA, kTime1, UpdateKind::NewChannel), kT0);
    table->apply_update(update(kA, kTime2, UpdateKind::Ended), kT0);
    table->expire_lingering(kT0);
    table->apply_update(update(kB, kTime2, UpdateKind::Ended), kT0);
    EXPECT_EQ(table->size(), 0u);

    // A default-constructed ForgetSender is accepted too, and an Ended update for a UUID without a
    // row leaves the table empty.
    CallTable dump_table({}, ForgetSender(), 3600s);
    dump_table.apply_update(update(kB, kTime2, UpdateKind::Ended), kT0);
    EXPECT_EQ(dump_table.size(), 0u);
}

}  // namespace
}  // namespace tessly::test
