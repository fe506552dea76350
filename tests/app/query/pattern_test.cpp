#include "app/query/pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessly::app::PatternSet;
using Lines = std::vector<std::string_view>;

PatternSet patterns(std::optional<std::string> fixed, std::optional<std::string> regex) {
    PatternSet set;
    if (fixed) {
        EXPECT_EQ(set.set_fixed(*fixed), std::nullopt);
    }
    if (regex) {
        EXPECT_EQ(set.set_regex(*regex), std::nullopt);
        EXPECT_EQ(set.build_probe(), std::nullopt);
    }
    return set;
}

TEST(PatternSet, FixedFoldsAsciiCaseRegexDoesNot) {
    const Lines none;
    const PatternSet fixed = patterns("INVITE", std::nullopt);
    const PatternSet regex = patterns(std::nullopt, "INVITE");
    for (std::string_view message : {"sending INVITE", "sending invite", "Sending Invite"}) {
        EXPECT_TRUE(fixed.in_scope(message, none, false)) << message;
    }
    EXPECT_TRUE(regex.in_scope("sending INVITE", none, false));
    EXPECT_FALSE(regex.in_scope("sending invite", none, false));
    EXPECT_TRUE(PatternSet().in_scope("anything", none, false));
}

TEST(PatternSet, AttachedLinesOnlyWhenAllowed) {
    // A CHANNEL_DATA dump names the caller; the message does not.
    const Lines channel_data = {"Channel-State: [CS_EXECUTE]", "variable_sip_from_user: [1000]"};
    const PatternSet set = patterns("sip_from_user", std::nullopt);
    EXPECT_FALSE(set.in_scope("CHANNEL_DATA:", channel_data, false));
    EXPECT_TRUE(set.in_scope("CHANNEL_DATA:", channel_data, true));

    // Both patterns, each found in a different place: the regex in the message, the fixed
    // string only in an SDP line.
    const Lines sdp = {"v=0", "m=audio 16384 RTP/AVP 0 8 101", "a=rtpmap:0 PCMU/8000"};
    const PatternSet both = patterns("pcmu", "Remote SDP");
    EXPECT_FALSE(both.in_scope("Remote SDP:", sdp, false));
    EXPECT_TRUE(both.in_scope("Remote SDP:", sdp, true));
    EXPECT_FALSE(both.in_scope("Local SDP:", sdp, true));

    // A match never spans two lines, nor the message and a line.
    const PatternSet spanning = patterns(std::nullopt, "PCMU/8000\\s*v=0");
    EXPECT_FALSE(spanning.in_scope("a=rtpmap:0 PCMU/8000", Lines{"v=0"}, true));
}

TEST(PatternSet, OnLogEntries) {
    tessly::core::LogEntry entry;
    entry.uuid = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    entry.message = "Local SDP:";
    entry.attached.add("a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d v=0");
    entry.attached.add("a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d a=rtpmap:9 G722/8000");
    const PatternSet set = patterns("g722", "rtpmap");
    EXPECT_FALSE(set.in_scope(entry, false));
    EXPECT_TRUE(set.in_scope(entry, true));
    EXPECT_FALSE(set.uuid_column_hit(entry));
    EXPECT_TRUE(patterns("A0B1C2D3", "^a0b1").uuid_column_hit(entry));

    entry.uuid.reset();  // a system line: its UUID column is empty text
    EXPECT_FALSE(patterns("A0B1C2D3", std::nullopt).uuid_column_hit(entry));
    EXPECT_TRUE(patterns(std::nullopt, "^$").uuid_column_hit(entry));
}

TEST(PatternSet, ReplacingAndRefusing) {
    PatternSet set = patterns("first", "alpha");
    EXPECT_EQ(set.set_fixed("second"), std::nullopt);
    EXPECT_EQ(set.fixed_text(), "second");
    EXPECT_FALSE(set.in_scope("first alpha", Lines{}, false));
    EXPECT_TRUE(set.in_scope("second alpha", Lines{}, false));

    EXPECT_EQ(set.set_regex("(a)\\1"), "invalid escape sequence: \\1");
    EXPECT_EQ(set.regex_text(), "alpha");  // unchanged
    EXPECT_TRUE(set.in_scope("second alpha", Lines{}, false));
}

TEST(PatternSet, UuidColumnHit) {
    const std::string column = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    EXPECT_TRUE(patterns("A0B1C2D3", std::nullopt).uuid_column_hit(column));
    // The probe finds the regex in the other letter case.
    EXPECT_TRUE(patterns(std::nullopt, "^A0B1C2D3-").uuid_column_hit(column));
    EXPECT_TRUE(patterns("9e0f", "4A6B").uuid_column_hit(column));
    EXPECT_FALSE(patterns("9e0f", "ffff").uuid_column_hit(column));    // every pattern must hit
    EXPECT_FALSE(patterns("a0b1", std::nullopt).uuid_column_hit(""));  // no UUID column
}

TEST(PatternSet, UuidHint) {
    const std::string lower = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    const std::string upper = "A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D";
    const std::string other = "8d0b7a52-4b7e-4c3a-9f1e-2a6c5d4e3f21";
    struct Case {
        std::optional<std::string> fixed;
        std::optional<std::string> regex;
        std::vector<std::string> uuids;
        std::optional<std::string> hint;
    };
    const Case cases[] = {
        {upper, std::nullopt, {}, upper},                      // letter case kept
        {upper, std::nullopt, {lower}, std::nullopt},          // already given, other case
        {"x" + other + " " + lower, std::nullopt, {}, other},  // only the first UUID
        {"x" + other + " " + lower, std::nullopt, {lower}, other},
        {"no uuid here", "^" + lower, {}, lower},     // from --grep
        {other, "^" + lower, {other}, std::nullopt},  // the fixed text decides
        {std::nullopt, std::nullopt, {}, std::nullopt},
        {lower.substr(0, 30), std::nullopt, {}, std::nullopt},  // no whole UUID
        {lower, std::nullopt, {lower.substr(0, 8)}, lower},     // a --uuid part is not the UUID
    };
    for (const auto& c : cases) {
        EXPECT_EQ(patterns(c.fixed, c.regex).uuid_hint(c.uuids), c.hint)
            << c.fixed.value_or("-") << " / " << c.regex.value_or("-");
    }
}

}  // namespace
