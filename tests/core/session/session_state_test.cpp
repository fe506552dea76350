/*
 * Tests apply_entry, which folds one log entry into a SessionState and returns a warning for each
 * value it cannot read. It also covers the helpers around it: apply_field, is_ended, view and
 * display. fold builds a line for session kA, applies it, and turns the warnings into display
 * text, so each test checks both the state and the exact warnings. The tests show which fields
 * keep their first value and which follow the latest line. They also show that unreadable values
 * leave the earlier state, and that a CHANNEL_DATA dump is applied from its block alone.
 */
#include "core/session/session_state.h"

#include <gtest/gtest.h>

#include "session_test_support.h"

namespace tessly::core {
namespace {

using testing::kA;
using testing::line_of;
using testing::make_entry;

// The time argument replaces only the clock part of the line, so tests can tell which of several
// timestamps a field keeps.
std::vector<std::string> fold(SessionState& s, std::string_view message,
                              std::string_view time = "14:07:09.123456") {
    std::vector<std::string> texts;
    for (const auto& w : apply_entry(s, make_entry(line_of(kA, message, time))))
        texts.push_back(display(w));
    return texts;
}

using Texts = std::vector<std::string>;

TEST(ApplyEntry, LifecycleMessages) {
    SessionState s;
    fold(s, "New Channel sofia/internal/1000@10.0.0.1 [" + std::string(kA) + "]");
    fold(s, "New Channel sofia/other/2000 [" + std::string(kA) + "]");
    EXPECT_EQ(s.channel_name, "sofia/internal/1000@10.0.0.1");  // the first one stays

    EXPECT_EQ(fold(s, "Hangup sofia/internal/1000 [CS_EXECUTE] [NORMAL_CLEARING]"), Texts{});
    EXPECT_EQ(s.hangup_cause, HangupCause::NORMAL_CLEARING);
    // An unknown cause name yields one warning and keeps the cause already read.
    EXPECT_EQ(fold(s, "Hangup sofia/internal/1000 [CS_EXECUTE] [BOGUS]"),
              Texts{"unreadable hangup cause: BOGUS"});
    EXPECT_EQ(s.hangup_cause, HangupCause::NORMAL_CLEARING);

    // Two answer lines at different times: answered_at keeps the first, joined with the fixed date
    // from line_of.
    fold(s, "Channel [sofia/internal/1000] has been answered", "14:07:10.000000");
    fold(s, "Channel [sofia/internal/1000] has been answered", "14:07:11.000000");
    EXPECT_EQ(s.answered_at, "2024-03-05 14:07:10.000000");
}

TEST(ApplyEntry, StateChanges) {
    SessionState s;
    fold(s, "(sofia/internal/1000) State Change CS_INIT -> CS_ROUTING");
    EXPECT_EQ(s.channel_state, ChannelState::CS_ROUTING);
    fold(s, "(sofia/internal/1000) Callstate Change DOWN -> RINGING");
    EXPECT_EQ(s.call_state, CallState::RINGING);
    // Callstate and channel state are separate fields: a Callstate line leaves the channel state
    // as it was.
    EXPECT_EQ(s.channel_state, ChannelState::CS_ROUTING);
    EXPECT_FALSE(is_ended(s));
    EXPECT_EQ(fold(s, "(sofia/internal/1000) State Change CS_ROUTING -> CS_WHATEVER"),
              Texts{"unreadable channel state: CS_WHATEVER"});
    fold(s, "(sofia/internal/1000) State Change CS_EXECUTE -> CS_HANGUP");
    EXPECT_TRUE(is_ended(s));
}

// FreeSWITCH 1.6 to 1.10 enter CS_HANGUP only through the state machine's "Running State
// Change" line; without it the channel would show CS_EXECUTE beside its Hangup line.
TEST(ApplyEntry, RunningStateChangeSetsTheChannelState) {
    SessionState s;
    fold(s, "(sofia/internal/1000) State Change CS_ROUTING -> CS_EXECUTE");
    fold(s, "(sofia/internal/1000@x) Running State Change CS_HANGUP (Cur 1 Tot 6)");
    EXPECT_EQ(s.channel_state, ChannelState::CS_HANGUP);
    EXPECT_TRUE(is_ended(s));
    fold(s, "(sofia/internal/+1555@fl.gg) Running State Change CS_REPORTING");  // older form
    EXPECT_EQ(s.channel_state, ChannelState::CS_REPORTING);
    // No state name: nothing changes; a name that is no state is reported like " -> " ones.
    EXPECT_EQ(fold(s, "(sofia/internal/1000) Running State Change "), Texts{});
    EXPECT_EQ(fold(s, "(sofia/internal/1000) Running State Change"), Texts{});
    EXPECT_EQ(s.channel_state, ChannelState::CS_REPORTING);
    EXPECT_EQ(fold(s, "(sofia/internal/1000) Running State Change CS_BOGUS (Cur 1 Tot 6)"),
              Texts{"unreadable channel state: CS_BOGUS"});
    EXPECT_EQ(s.channel_state, ChannelState::CS_REPORTING);
}

TEST(ApplyEntry, ExecuteSetExportAndBridge) {
    SessionState s;
    // The value is split at the first '=', so "a=b" is kept whole as the value.
    fold(s, "EXECUTE [depth=0] sofia/internal/1000 export(sip_from_user=a=b)");
    EXPECT_EQ(s.variables.get("sip_from_user"), "a=b");
    // set with no '=' stores nothing.
    fold(s, "EXECUTE [depth=0] sofia/internal/1000 set(sip_to_user)");
    EXPECT_EQ(s.variables.get("sip_to_user"), std::nullopt);

    // other_leg comes from the {origination_uuid} prefix. bridge_target is the first destination
    // before '|', with the prefix removed.
    fold(s,
         "EXECUTE [depth=0] sofia/internal/1000 bridge({origination_uuid=U1}sofia/gateway/gw/"
         "123|sofia/gateway/gw2/123)");
    EXPECT_EQ(s.other_leg, "U1");
    EXPECT_EQ(s.bridge_target, "sofia/gateway/gw/123");
    // The per-leg [origination_uuid=V2] wins over the {U1} prefix, and both bracket groups are
    // removed from the target.
    fold(s,
         "EXECUTE [depth=0] sofia/internal/1000 bridge({origination_uuid=U1}[origination_uuid="
         "V2,leg_timeout=5]user/1001@pbx)");
    EXPECT_EQ(s.other_leg, "V2");
    EXPECT_EQ(s.bridge_target, "user/1001@pbx");
    // Without an origination_uuid only the target is replaced.
    fold(s, "EXECUTE [depth=0] sofia/internal/1000 bridge(sofia/gateway/gw3/555)");
    EXPECT_EQ(s.other_leg, "V2");  // no origination_uuid: the other leg stays
    EXPECT_EQ(s.bridge_target, "sofia/gateway/gw3/555");
}

TEST(ApplyEntry, DialplanContextAndProcessingLines) {
    SessionState s;
    // first_context and first_destination keep the first Processing line; context, caller and
    // destination follow the latest one. The caller is the number inside the angle brackets.
    fold(s, "Processing 1000 <1000>->1001 in context default");
    fold(s, "Processing Bob <2000>->3000 in context public");
    EXPECT_EQ(s.first_context, "default");
    EXPECT_EQ(s.first_destination, "1001");
    EXPECT_EQ(s.context, "public");
    EXPECT_EQ(s.caller, "2000");
    EXPECT_EQ(s.destination, "3000");

    SessionState d;
    SessionState named_only;
    // With empty angle brackets the caller falls back to the name before them.
    fold(named_only, "Processing Alice <>->1001 in context default");
    EXPECT_EQ(named_only.caller, "Alice");
    // On a fresh state a Dialplan parsing line sets both context and first_context, taken from the
    // text in brackets before "->".
    const auto entry = make_entry(line_of(kA,
                                          "Dialplan: sofia/internal/1000 parsing [features->"
                                          "x] continue=false"));
    apply_entry(d, entry);
    EXPECT_EQ(d.context, "features");
    EXPECT_EQ(d.first_context, "features");
}

TEST(ApplyEntry, CodecMessages) {
    SessionState s;
    fold(s, "Original read codec set to PCMA:8");
    ASSERT_TRUE(s.read_codec);
    EXPECT_EQ(s.read_codec->name, "PCMA");
    EXPECT_EQ(s.read_codec->payload_type, 8);
    // 300 is outside the payload type range, so the whole line is ignored and the read codec keeps
    // 8.
    fold(s, "Original read codec set to PCMA:300");  // not a payload type: unchanged
    EXPECT_EQ(s.read_codec->payload_type, 8);
    fold(s, "Set Codec sofia/internal/1000@x G722/16000 20 ms 320 samples 64000 bits 1 channels");
    ASSERT_TRUE(s.current_codec);
    EXPECT_EQ(s.current_codec->name, "G722");
    EXPECT_EQ(s.current_codec->clock_rate, 16000u);
    EXPECT_EQ(s.current_codec->bitrate, 64000u);
    EXPECT_EQ(s.current_codec->channels, 1);
    // The clock rate is not a number here, so the line is ignored and the current codec stays
    // G722.
    fold(s, "Set Codec sofia/internal/1000@x OPUS/x 20 ms");
    EXPECT_EQ(s.current_codec->name, "G722");
}

TEST(ApplyEntry, ChannelDataDumpIsAppliedOnce) {
    SessionState s;
    // The attached lines repeat CS_BOGUS, but only the block is applied, so it warns once.
    // variables.get finds "conference_name" without the "variable_" prefix.
    LogEntry e =
        make_entry(line_of(kA, "CHANNEL_DATA:"),
                   {"Channel-State: [CS_BOGUS]", "Call-Direction: [inbound]",
                    "variable_conference_name: [sales]", "Caller-Caller-ID-Number: [1000]"});
    ChannelDataBlock block;
    block.fields = {{"Channel-State", "CS_BOGUS"},
                    {"Call-Direction", "inbound"},
                    {"Caller-Caller-ID-Number", "1000"}};
    block.variables = {{"variable_conference_name", "sales"}};
    e.block = block;
    const auto warnings = apply_entry(s, e);
    ASSERT_EQ(warnings.size(), 1u);  // not once more for the attached line
    EXPECT_EQ(display(warnings[0]), "unreadable channel state: CS_BOGUS");
    EXPECT_EQ(s.direction, CallDirection::Inbound);
    EXPECT_EQ(s.caller_id_number, "1000");
    EXPECT_EQ(s.variables.get("conference_name"), "sales");
}

TEST(ApplyEntry, UnreadableValuesAreCutAtACharacterBoundary) {
    SessionState s;
    std::vector<EntryWarning> warnings;
    // 79 bytes of 'x' and then a two-byte é: a cut at 80 bytes would end inside é, so the shown
    // value stops after the 79 x's.
    const std::string value = std::string(79, 'x') + "\xC3\xA9" + "tail";  // é straddles byte 80
    apply_field(s, "Call-Direction", value, warnings);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(display(warnings[0]), "unreadable call direction: " + std::string(79, 'x'));
    // An unreadable direction leaves the field empty rather than guessing one.
    EXPECT_FALSE(s.direction);
}

TEST(ApplyEntry, ViewDropsOnlyTheVariables) {
    SessionState s;
    fold(s, "(sofia/internal/1000) State Change CS_INIT -> CS_ROUTING");
    fold(s, "EXECUTE [depth=0] sofia/internal/1000 set(direction=inbound)");
    // v equals the SessionView part of s, so view keeps every member of that base and leaves out
    // only what lies beyond it.
    const SessionView v = view(s);
    EXPECT_EQ(v.channel_state, ChannelState::CS_ROUTING);
    EXPECT_EQ(v, static_cast<const SessionView&>(s));
}

}  // namespace
}  // namespace tessly::core
