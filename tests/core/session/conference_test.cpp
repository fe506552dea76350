/*
 * Tests conference handling. parse_conference_data reads a room name and optional profile from
 * conference data. conference_event classifies a log entry as a join, a leave or neither. A
 * SessionTracker, fed lines through Room, keeps rooms and their members. Tracking gives every
 * member the first member's uuid as the conference id while anyone stays, reads member id and uuid
 * from variables, and does not rejoin a channel just because conference_name is still set.
 */
#include "core/session/conference.h"

#include <gtest/gtest.h>

#include "core/session/session_tracker.h"
#include "session_test_support.h"

namespace tessly::core {
namespace {

using testing::kA;
using testing::kB;
using testing::kC;
using testing::line_of;
using testing::make_entry;

TEST(ParseConferenceData, NameAndProfile) {
    struct Case {
        std::string_view data;
        std::optional<std::string> name, profile;
    } cases[] = {
        {"sales@default+1234+flags{mute}", "sales", "default"},
        {"3000", "3000", std::nullopt},
        {"bridge:3000:user/1001", "3000", std::nullopt},
        {"bridge:3000", std::nullopt, std::nullopt},
        {"@default", std::nullopt, std::nullopt},
        {"  room@a@wide", "room@a", "wide"},
        {"room@", "room", ""},
        {"+1234", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto join = parse_conference_data(c.data);
        EXPECT_EQ(join ? std::optional(join->name) : std::nullopt, c.name) << c.data;
        if (join) {
            EXPECT_EQ(join->profile, c.profile) << c.data;
        }
    }
}

TEST(ConferenceEvent, JoinsLeavesAndTransfers) {
    auto event = [](std::string_view message) {
        return conference_event(make_entry(line_of(kA, message)));
    };
    EXPECT_TRUE(
        std::holds_alternative<ConferenceLeave>(event("Channel leaving conference, cause: x")));
    const auto join = event("EXECUTE [depth=0] sofia/internal/1000 conference(sales@default)");
    ASSERT_TRUE(std::holds_alternative<ConferenceJoin>(join));
    EXPECT_EQ(std::get<ConferenceJoin>(join).name, "sales");
    // In a transfer, "conference:" must lead the XML data. The part after the final "@" is
    // dropped, so "3000@default" gives the profile "default".
    const auto transfer = event("Transfer sofia/internal/1000 to XML[conference:3000@default@pbx]");
    ASSERT_TRUE(std::holds_alternative<ConferenceJoin>(transfer));
    EXPECT_EQ(std::get<ConferenceJoin>(transfer).name, "3000");
    EXPECT_EQ(std::get<ConferenceJoin>(transfer).profile, "default");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(event("Transfer x to XML[3000@default]")));
}

struct Room {
    SessionTracker tracker;
    // Tracks one line as the given uuid and returns the view the tracker produced for it.
    std::shared_ptr<const SessionView> say(std::string_view uuid, std::string_view message) {
        return tracker.track(make_entry(line_of(uuid, message))).view;
    }
};

TEST(ConferenceTracking, IdsLastWhileAnyMemberStays) {
    Room room;
    // The first member's uuid becomes the conference id, and the second joiner inherits it.
    const auto a = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 conference(sales@default)");
    ASSERT_TRUE(a->conference);
    EXPECT_EQ(a->conference->id, kA);
    EXPECT_EQ(a->conference->profile, "default");
    const auto b = room.say(kB, "EXECUTE [depth=0] sofia/internal/1001 conference(sales)");
    EXPECT_EQ(b->conference->id, kA);
    EXPECT_EQ(room.tracker.conferences().find("sales")->members.size(), 2u);

    room.say(kA, "Channel leaving conference");
    room.say(kB, "Channel leaving conference");
    // Once the last member leaves, the room is gone, so a later joiner starts a fresh id from its
    // own uuid.
    EXPECT_EQ(room.tracker.conferences().find("sales"), nullptr);
    const auto c = room.say(kC, "EXECUTE [depth=0] sofia/internal/1002 conference(sales)");
    EXPECT_EQ(c->conference->id, kC);
}

TEST(ConferenceTracking, MemberIdAndUuidFromVariables) {
    Room room;
    room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 conference(sales)");
    auto v = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 set(conference_member_id=7)");
    EXPECT_EQ(v->conference->member_id, 7u);
    // "7x" does not parse as a member id, so the earlier 7 is kept.
    v = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 set(conference_member_id=7x)");
    EXPECT_EQ(v->conference->member_id, 7u);
    v = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 set(conference_uuid=abc)");
    EXPECT_EQ(v->conference->conference_uuid, "abc");
}

// conference_name stays among a channel's variables after it leaves; that
// alone must not put it back into the room.
TEST(ConferenceTracking, LeavingIsNotUndoneByTheOldVariable) {
    Room room;
    auto v = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 set(conference_name=sales)");
    ASSERT_TRUE(v->conference);
    EXPECT_EQ(v->conference->name, "sales");
    v = room.say(kA, "Channel leaving conference");
    EXPECT_FALSE(v->conference);
    v = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 playback(goodbye.wav)");
    EXPECT_FALSE(v->conference);
    // Setting conference_name again rejoins the room. Running the conference application after a
    // leave joins the new room.
    v = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 set(conference_name=sales)");
    ASSERT_TRUE(v->conference);
    v = room.say(kA, "Channel leaving conference");
    v = room.say(kA, "EXECUTE [depth=0] sofia/internal/1000 conference(support)");
    EXPECT_EQ(v->conference->name, "support");
}

}  // namespace
}  // namespace tessly::core
