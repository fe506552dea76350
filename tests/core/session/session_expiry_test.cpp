#include "core/session/session_expiry.h"

#include <gtest/gtest.h>

#include "session_test_support.h"

namespace tessly::core {
namespace {

using testing::kA;
using testing::kB;
using testing::kC;
using testing::line_of;
using testing::make_entry;

constexpr std::int64_t kMinute = 60;

// A followed log: each entry comes with its log time in seconds.
struct Follow {
    SessionTracker tracker;
    SessionExpiry expiry;
    const SessionState* say(std::string_view uuid, std::string_view message, std::int64_t at) {
        LogEntry entry = make_entry(line_of(uuid, message));
        return expiry.track(tracker, entry, at);
    }
    void new_channel(std::string_view uuid, std::string_view name, std::int64_t at) {
        say(uuid, "New Channel " + std::string(name) + " [" + std::string(uuid) + "]", at);
    }
    void hang_up(std::string_view uuid, std::int64_t at) {
        say(uuid, "(sofia/internal/1000) State Change CS_EXECUTE -> CS_HANGUP", at);
    }
    // A line of no channel: only the log time moves on.
    void tick(std::int64_t at) {
        LogEntry entry = make_entry("2024-03-05 14:07:09.123456 [NOTICE] mod_sofia.c:1 tick");
        expiry.track(tracker, entry, at);
    }
    bool has(std::string_view uuid) const { return tracker.session(uuid) != nullptr; }
};

TEST(SessionExpiry, DropsOnlyEndedSessionsQuietForTenMinutes) {
    Follow f;
    f.new_channel(kA, "sofia/internal/1000@10.0.0.1", 0);  // ends, then is quiet
    f.hang_up(kA, 10);
    f.new_channel(kB, "sofia/internal/1001@10.0.0.1", 0);  // ends, keeps logging
    f.hang_up(kB, 10);
    f.new_channel(kC, "sofia/internal/1002@10.0.0.1", 0);  // never ends, quiet for hours

    f.tick(10 + 10 * kMinute - 1);
    EXPECT_TRUE(f.has(kA)) << "quiet for a second less than ten minutes";
    f.say(kB, "(sofia/internal/1001) State DESTROY going to sleep", 10 + 10 * kMinute - 1);
    f.tick(10 + 10 * kMinute);
    EXPECT_FALSE(f.has(kA));
    EXPECT_TRUE(f.has(kB));
    EXPECT_EQ(f.tracker.uuids_named("sofia/internal/1000@10.0.0.1"), nullptr);

    f.tick(3 * 60 * kMinute);
    EXPECT_FALSE(f.has(kB));
    EXPECT_TRUE(f.has(kC));
    EXPECT_EQ(f.tracker.session_count(), 1u);
    EXPECT_EQ(f.expiry.watched(), 0u);
}

TEST(SessionExpiry, LogTimeNeverRunsBackwards) {
    Follow f;
    f.new_channel(kA, "sofia/internal/1000@10.0.0.1", 100 * kMinute);
    f.hang_up(kA, 100 * kMinute);
    // An entry stamped earlier (a clock set back) is logged now, not then.
    f.say(kA, "(sofia/internal/1000) State DESTROY going to sleep", 0);
    f.tick(109 * kMinute);
    EXPECT_TRUE(f.has(kA));
    // Entries without a timestamp do not move the time.
    f.tick(110 * kMinute);
    EXPECT_FALSE(f.has(kA));
}

TEST(SessionExpiry, LinkedLegOutlivesItsDroppedPeer) {
    Follow f;
    f.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw/123)", 0);
    f.new_channel(kB, "sofia/gateway/gw/123", 1);
    ASSERT_EQ(f.tracker.session(kB)->other_leg, kA);
    f.hang_up(kA, 2);
    f.tick(20 * kMinute);
    EXPECT_FALSE(f.has(kA));
    ASSERT_TRUE(f.has(kB));
    EXPECT_EQ(f.tracker.session(kB)->other_leg, kA);  // what --session shows of the live leg
}

TEST(SessionExpiry, LateEntryOfADroppedUuidStartsAfresh) {
    Follow f;
    f.new_channel(kA, "sofia/internal/1000@10.0.0.1", 0);
    f.hang_up(kA, 1);
    f.tick(11 * kMinute);
    ASSERT_FALSE(f.has(kA));

    // A stray line of the old channel: a new session, with nothing of the old one.
    const SessionState* late = f.say(kA, "sofia/internal/1000 SOFIA DESTROY", 12 * kMinute);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->channel_name, std::nullopt);
    EXPECT_EQ(late->channel_state, std::nullopt);
    // Still logging now and then, it stays; quiet, it goes although it never ended.
    f.say(kA, "sofia/internal/1000 SOFIA DESTROY", 20 * kMinute);
    f.tick(29 * kMinute);
    EXPECT_TRUE(f.has(kA));
    f.tick(30 * kMinute);
    EXPECT_FALSE(f.has(kA));

    // Announced anew, it is a call like any other: kept while live.
    f.new_channel(kA, "sofia/internal/1000@10.0.0.1", 31 * kMinute);
    f.tick(5 * 60 * kMinute);
    EXPECT_TRUE(f.has(kA));
}

TEST(SessionExpiry, RemovedElsewhereIsNotDroppedTwice) {
    // The monitor removes the calls its table let go of; a new life of the UUID stays.
    Follow f;
    f.new_channel(kA, "sofia/internal/1000@10.0.0.1", 0);
    f.hang_up(kA, 1);
    f.tracker.remove_session(kA);
    f.new_channel(kA, "sofia/internal/1000@10.0.0.1", 2);
    f.tick(30 * kMinute);
    EXPECT_TRUE(f.has(kA));
    EXPECT_EQ(f.expiry.watched(), 0u);
}

}  // namespace
}  // namespace tessly::core
