/*
 * Tests how SessionTracker turns entries into TrackedEntry snapshots and links the two legs of a
 * call. Links come from several indexes: by channel name, by the legs waiting on a bridge target,
 * by a peer named in origination_uuid, and by the Peer UUID of an Originate Success line. Calls
 * wraps a tracker so each test can feed lines for chosen UUIDs and read the live link. The tests
 * also check that remove_session clears every index and that views already handed out never
 * change.
 */
#include "core/session/session_tracker.h"

#include <gtest/gtest.h>

#include "session_test_support.h"

namespace tessly::core {
namespace {

using testing::kA;
using testing::kB;
using testing::kC;
using testing::kD;
using testing::line_of;
using testing::make_entry;

// other_leg reads the tracker's live record, not a handed-out view, so it sees links made by later
// lines.
struct Calls {
    SessionTracker tracker;
    TrackedEntry say(std::string_view uuid, std::string_view message) {
        return tracker.track(make_entry(line_of(uuid, message)));
    }
    void new_channel(std::string_view uuid, std::string_view name) {
        say(uuid, "New Channel " + std::string(name) + " [" + std::string(uuid) + "]");
    }
    std::optional<std::string> other_leg(std::string_view uuid) {
        const SessionState* s = tracker.session(uuid);
        return s ? s->other_leg : std::nullopt;
    }
};

// A line with no UUID prefix creates no session and gets no view, but its message is still parsed
// out of the line.
TEST(SessionTracker, EntryWithoutUuidHasNoView) {
    Calls calls;
    const auto t = calls.tracker.track(
        make_entry("2024-03-05 14:07:09.123456 [NOTICE] mod_sofia.c:1 Starting profile internal"));
    EXPECT_FALSE(t.view);
    EXPECT_EQ(t.entry.message, "Starting profile internal");
    EXPECT_EQ(calls.tracker.session_count(), 0u);
}

TEST(SessionTracker, OriginateSuccessLinksByPeerUuid) {
    Calls calls;
    calls.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw/123)");
    // The bridge line records kA as waiting on that target.
    EXPECT_NE(calls.tracker.uuids_waiting_on("sofia/gateway/gw/123"), nullptr);
    // The Success line links both legs both ways, and clears both the bridge target and the
    // waiting entry.
    calls.say(
        kA, "Originate Resulted in Success: [sofia/gateway/gw/123] Peer UUID: " + std::string(kB));
    EXPECT_EQ(calls.other_leg(kA), kB);
    EXPECT_EQ(calls.other_leg(kB), kA);
    EXPECT_EQ(calls.tracker.session(kA)->bridge_target, std::nullopt);
    EXPECT_EQ(calls.tracker.uuids_waiting_on("sofia/gateway/gw/123"), nullptr);
}

TEST(SessionTracker, OriginationUuidLinksWhenTheBLegAppears) {
    Calls calls;
    calls.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge({origination_uuid=" +
                      std::string(kB) + "}sofia/gateway/gw/123)");
    // The peer is known before kB logs anything; kB's New Channel line then completes the link.
    EXPECT_EQ(calls.tracker.peer_of(kB), kA);
    calls.new_channel(kB, "sofia/gateway/gw/123");
    EXPECT_EQ(calls.other_leg(kA), kB);
    EXPECT_EQ(calls.other_leg(kB), kA);
}

TEST(SessionTracker, BridgeTargetLinksOnlyASingleWaitingLeg) {
    Calls calls;
    calls.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw/123)");
    calls.new_channel(kB, "sofia/gateway/gw/123");
    EXPECT_EQ(calls.other_leg(kB), kA);

    Calls two;
    two.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw/123)");
    two.say(kC, "EXECUTE [depth=0] sofia/internal/1001 bridge(sofia/gateway/gw/123)");
    two.new_channel(kB, "sofia/gateway/gw/123");
    // With two legs waiting on the same target, the tracker cannot tell which one kB belongs to,
    // so it links neither.
    EXPECT_EQ(two.other_leg(kB), std::nullopt);  // ambiguous: no link
}

TEST(SessionTracker, LoopbackHalvesAreLinked) {
    Calls calls;
    // The halves pair by the shared name with the -a and -b endings.
    calls.new_channel(kA, "loopback/echo-a");
    calls.new_channel(kB, "loopback/echo-b");
    EXPECT_EQ(calls.other_leg(kB), kA);
    EXPECT_EQ(calls.other_leg(kA), kB);
}

// mod_loopback names the A half of "loopback/app=voicemail:..." after its dial string, then
// renames it to loopback/voicemail-a before it creates loopback/voicemail-b: the halves pair
// by the new name.
TEST(SessionTracker, RenamedLoopbackHalfPairsByItsNewName) {
    Calls calls;
    const std::string first = "loopback/app=voicemail:default 10.0.0.10 1001-a";
    calls.new_channel(kA, first);
    calls.say(kA, "Rename Channel " + first + "->loopback/voicemail-a [" + std::string(kA) + "]");
    EXPECT_EQ(calls.tracker.session(kA)->channel_name, "loopback/voicemail-a");
    // After the rename the old name is gone from the name index, so only the new name pairs.
    EXPECT_EQ(calls.tracker.uuids_named(first), nullptr);
    calls.new_channel(kB, "loopback/voicemail-b");
    EXPECT_EQ(calls.other_leg(kB), kA);
    EXPECT_EQ(calls.other_leg(kA), kB);
    // A rename line without a new name changes nothing.
    calls.say(kA, "Rename Channel loopback/voicemail-a-> [" + std::string(kA) + "]");
    EXPECT_EQ(calls.tracker.session(kA)->channel_name, "loopback/voicemail-a");
}

TEST(SessionTracker, EndedLegsAreNeverPartners) {
    Calls calls;
    calls.new_channel(kA, "loopback/echo-a");
    calls.say(kA, "(loopback/echo-a) State Change CS_EXECUTE -> CS_HANGUP");
    calls.new_channel(kB, "loopback/echo-b");
    // kA hung up before kB appeared, so kB stays unlinked.
    EXPECT_EQ(calls.other_leg(kB), std::nullopt);
}

TEST(SessionTracker, RemovedSessionLeavesEveryIndex) {
    Calls calls;
    calls.new_channel(kA, "sofia/internal/1000");
    calls.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw/123)");
    calls.say(kA, "EXECUTE [depth=0] sofia/internal/1000 conference(sales)");
    // remove_session hands back the removed state. A second call for the same UUID finds nothing
    // and returns empty.
    const auto removed = calls.tracker.remove_session(kA);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->channel_name, "sofia/internal/1000");
    EXPECT_EQ(calls.tracker.uuids_named("sofia/internal/1000"), nullptr);
    EXPECT_EQ(calls.tracker.uuids_waiting_on("sofia/gateway/gw/123"), nullptr);
    EXPECT_EQ(calls.tracker.conferences().find("sales"), nullptr);
    EXPECT_FALSE(calls.tracker.remove_session(kA));
}

TEST(SessionTracker, ASessionNamingItselfDoesNotLoop) {
    Calls calls;
    // Both the origination_uuid and the Success line name the leg itself. The test expects
    // other_leg to point back at itself, with the call returning normally.
    calls.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge({origination_uuid=" +
                      std::string(kA) + "}sofia/gateway/gw/123)");
    calls.new_channel(kA, "sofia/gateway/gw/123");
    calls.say(kD, "Originate Resulted in Success: [x] Peer UUID: " + std::string(kD));
    EXPECT_EQ(calls.other_leg(kA), kA);
    EXPECT_EQ(calls.other_leg(kD), kD);
}

TEST(SessionTracker, HandedOutViewsNeverChange) {
    Calls calls;
    const auto first = calls.say(kA, "(sofia/internal/1000) State Change CS_INIT -> CS_ROUTING");
    const auto second =
        calls.say(kA, "(sofia/internal/1000) State Change CS_ROUTING -> CS_EXECUTE");
    EXPECT_EQ(first.view->channel_state, ChannelState::CS_ROUTING);
    EXPECT_EQ(second.view->channel_state, ChannelState::CS_EXECUTE);
    // A link changes the partner's record too, not the view it was handed.
    const auto a_view =
        calls.say(kA, "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw/1)");
    calls.new_channel(kB, "sofia/gateway/gw/1");
    EXPECT_EQ(a_view.view->other_leg, std::nullopt);
    EXPECT_EQ(calls.other_leg(kA), kB);
}

}  // namespace
}  // namespace tessly::core
