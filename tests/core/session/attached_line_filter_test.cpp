/*
 * Tests may_change_session, a quick filter that decides whether a line attached to a log entry
 * could change the tracked session. It is checked against the tracker's full treatment,
 * apply_attached_line. populated sets every field such a line can touch, same compares just those
 * parts, and changes_something applies a line to both an empty and a populated session. The tests
 * check that the lines that matter pass, that both block widths of detail::may_change_session find
 * every trigger word at every position, and that each refused line, corpus lines included, truly
 * changes nothing.
 */
#include "core/session/attached_line_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/session/session_state.h"
#include "session_test_support.h"

namespace tessly::core {
namespace {

using testing::kA;
using testing::line_of;
using testing::make_entry;

// A session with something in every field an attached line can change, so that a line that
// should have changed one shows.
SessionState populated() {
    SessionState s;
    apply_entry(s, make_entry(line_of(kA, "CHANNEL_DATA:")));
    std::vector<EntryWarning> w;
    // The seven dump fields fill the channel name, state, direction, other leg and caller ID. Any
    // warnings collected in w are not checked.
    for (auto [name, value] : std::array<std::pair<const char*, const char*>, 7>{{
             {"Channel-Name", "sofia/internal/1000@10.0.0.1"},
             {"Channel-State", "CS_EXECUTE"},
             {"Call-Direction", "inbound"},
             {"Other-Leg-Unique-ID", "bbbbbbbb-2222-4222-8222-222222222222"},
             {"Caller-Caller-ID-Name", "Alice"},
             {"Caller-Caller-ID-Number", "1000"},
             {"Caller-Destination-Number", "1001"},
         }})
        apply_field(s, name, value, w);
    // These are set directly, so that a line that would overwrite them shows up as a change.
    s.call_state = CallState::ACTIVE;
    s.first_context = s.context = "default";
    s.caller = "1000";
    s.destination = s.first_destination = "1001";
    s.bridge_target = "user/1001@pbx";
    s.variables.set("direction", "inbound");
    s.variables.set("conference_name", "sales");
    return s;
}

// Only the six variables listed, the SessionView part and left_conference are compared. A change
// to any other variable does not count.
bool same(const SessionState& a, const SessionState& b) {
    for (auto name : {"conference_name", "conference_member_id", "conference_uuid", "direction",
                      "sip_from_user", "sip_to_user"})
        if (a.variables.get(name) != b.variables.get(name)) return false;
    return static_cast<const SessionView&>(a) == static_cast<const SessionView&>(b) &&
           a.left_conference == b.left_conference;
}

// Whether the tracker's full treatment of `line` as an attached line changes a session or
// warns, from an empty session or from a populated one.
bool changes_something(std::string_view line, bool fields_taken) {
    // Every line is applied on behalf of the same entry, whose own message is unrelated.
    const LogEntry entry = make_entry(line_of(kA, "Audio Codec Compare [PCMU:0:8000:20:64000:1]"));
    // Two starting points catch lines that only change an empty session, and lines that only
    // change a populated one.
    for (const SessionState& start : {SessionState{}, populated()}) {
        SessionState s = start;
        std::vector<EntryWarning> warnings;
        apply_attached_line(s, line, entry, fields_taken, warnings);
        // A warning counts as a change.
        if (!warnings.empty() || !same(s, start)) return true;
    }
    return false;
}

const std::string kPrefix = std::string(kA) + " ";

TEST(AttachedLineFilter, PassesTheLinesThatChangeASession) {
    struct Case {
        std::string line;
        bool when_fields_taken;  // also passed when the entry's dump was applied
    };
    const std::vector<Case> cases = {
        {kPrefix + "Dialplan: sofia/internal/1000@x parsing [features->x] continue=false", true},
        {kPrefix + "EXECUTE [depth=0] sofia/internal/1000 set(sip_to_user=1001)", true},
        {kPrefix + "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw/123)", true},
        {line_of(kA, "(sofia/internal/1000) State Change CS_EXECUTE -> CS_BOGUS"), true},
        {line_of(kA, "(sofia/internal/1000) Running State Change CS_HANGUP (Cur 1 Tot 6)"), true},
        {line_of(kA, "Hangup sofia/internal/1000 [CS_EXECUTE] [NORMAL_CLEARING]"), true},
        {line_of(kA, "Channel [sofia/internal/1000] has been answered"), true},
        {line_of(kA, "New Channel sofia/internal/1000 [" + std::string(kA) + "]"), true},
        {line_of(kA, "Processing Bob <2000>->3000 in context public"), true},
        {"Channel-Name: [sofia/internal/2000@x]", false},
        {"Call-Direction: [outbound]", false},
        {"Other-Leg-Unique-ID: [cccccccc-3333-4333-8333-333333333333]", false},
        {"Caller-Caller-ID-Number: [2000]", false},
        {"variable_conference_name: [support]", false},
        {"variable_sip_from_user: [2000]", false},
        {"variable_direction: [outbound]", false},
        {line_of(kA, "SET sofia/internal/1000 [conference_member_id]=[3]"), false},
    };
    // Each line must really change something and must pass with fields_taken false. With
    // fields_taken true, the dump-field lines are refused, since that entry's dump was already
    // applied.
    for (const auto& c : cases) {
        ASSERT_TRUE(changes_something(c.line, false)) << c.line;
        EXPECT_TRUE(may_change_session(c.line, false)) << c.line;
        EXPECT_EQ(may_change_session(c.line, true), c.when_fields_taken) << c.line;
    }
    // Short lines take the byte-by-byte path; the words sit at either end of a block.
    EXPECT_TRUE(may_change_session("Hangup x [y]", true));
    // A 26-byte line puts "direction" at bytes 17 to 25, past the first 16-byte block. With 15
    // dots it spans bytes 15 to 23, across the block boundary. The version cut to "directio" must
    // be refused.
    EXPECT_TRUE(may_change_session("di" + std::string(15, '.') + "direction", false));
    EXPECT_TRUE(may_change_session(std::string(15, '.') + "direction", false));
    EXPECT_FALSE(may_change_session(std::string(15, '.') + "directio", false));
}

// Both widths of block find a word wherever it sits: at either end of a line of any length,
// astride the boundaries of 16- and 32-byte blocks, and right at the end, where a pair anchor's
// second byte is the line's last.
TEST(AttachedLineFilter, EveryBlockWidthFindsEveryPosition) {
    // Each word is paired with whether it still passes once the entry's fields have been taken.
    const std::vector<std::pair<std::string, bool>> words = {
        {"Hangup ", true}, {"has been answered", true}, {"parsing [", true},
        {" -> ", true},    {"Channel-Name", false},     {"variable_direction", false},
        {"_user", false},  {"conference_", false},      {"Running State Change ", true},
    };
    // Lengths 0 to 70 cover lines shorter than one block, as well as words that cross the 16- and
    // 32-byte boundaries or end on the last byte.
    for (std::size_t length = 0; length <= 70; ++length)
        for (const auto& [word, when_fields_taken] : words)
            for (std::size_t at = 0; at + word.size() <= length; ++at) {
                std::string line(length, '.');
                line.replace(at, word.size(), word);
                for (bool fields_taken : {false, true}) {
                    // Without taken fields every word passes; with them, only the words marked
                    // true do.
                    const bool expected = !fields_taken || when_fields_taken;
                    ASSERT_EQ(detail::may_change_session(line, fields_taken, true), expected)
                        << fields_taken << " [" << line << "]";
                    ASSERT_EQ(detail::may_change_session(line, fields_taken, false), expected)
                        << fields_taken << " [" << line << "]";
                }
            }
    // Near misses are refused at every width: a word cut short, or a pair anchor alone.
    for (std::size_t length = 0; length <= 80; ++length) {
        // "Hangu" followed by "l" is one letter short of "Hangup ", and must not pass at any
        // length or width.
        const std::string line = std::string(length, 'd') + "Hangu" + std::string(length, 'l');
        for (bool wide : {false, true})
            EXPECT_FALSE(detail::may_change_session(line, false, wide)) << line;
    }
}

TEST(AttachedLineFilter, RefusesOnlyLinesThatChangeNothing) {
    // Hand-picked lines that change nothing, ending with an empty one. The corpus logs, when
    // present, add many more.
    std::vector<std::string> lines = {
        kPrefix +
            "Dialplan: sofia/internal/1000@x Regex (PASS) [Local_Extension] "
            "destination_number(1001) =~ /^(10[01][0-9])$/ break=on-false",
        kPrefix + "Dialplan: sofia/internal/1000@x Action set(ringback=${us-ring})",
        kPrefix + "a=rtpmap:101 telephone-event/8000",
        "Channel-Presence-ID: [1000@pbx]",
        "variable_sip_call_id: [abc]",
        "",
    };
    namespace fs = std::filesystem;
    if (fs::is_directory(TESSLY_CORPUS))
        for (const auto& item : fs::directory_iterator(TESSLY_CORPUS)) {
            if (item.path().extension() != ".log") continue;
            std::ifstream in(item.path(), std::ios::binary);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(line);
            }
        }
    std::size_t refused = 0;
    for (const auto& line : lines)
        for (bool fields_taken : {false, true}) {
            // The narrow path must agree with the public function on every line.
            EXPECT_EQ(detail::may_change_session(line, fields_taken, false),
                      may_change_session(line, fields_taken))
                << line;
            // Only refused lines are checked against the full treatment. A passed line is allowed
            // to change nothing.
            if (may_change_session(line, fields_taken)) continue;
            ++refused;
            EXPECT_FALSE(changes_something(line, fields_taken)) << fields_taken << " " << line;
        }
    // Requiring more than 10 refusals keeps the check above from being vacuous.
    EXPECT_GT(refused, 10u);
}

}  // namespace
}  // namespace tessly::core
