/*
 * Round-trip and rejection checks for the value types read from log text: channel and call states,
 * call direction, hangup causes with their numeric codes, channel variable names, ARRAY:: values
 * and the codec table. Parsing is exact except where a test says otherwise. Each parser returns an
 * empty optional on unknown text rather than a fallback.
 */
#include <gtest/gtest.h>

#include "core/domain/array_value.h"
#include "core/domain/call_direction.h"
#include "core/domain/call_state.h"
#include "core/domain/channel_state.h"
#include "core/domain/channel_variable.h"
#include "core/domain/codec_table.h"
#include "core/domain/hangup_cause.h"

namespace tessly::core {
namespace {

TEST(DomainTypes, StatesParseFromTheirExactNamesAndPrintThem) {
    // The loops assume each enum runs contiguously from 0, with CS_NONE and UNHELD as the last
    // values.
    for (int i = 0; i <= static_cast<int>(ChannelState::CS_NONE); ++i) {
        auto s = static_cast<ChannelState>(i);
        EXPECT_EQ(parse_channel_state(channel_state_name(s)), s);
    }
    for (int i = 0; i <= static_cast<int>(CallState::UNHELD); ++i) {
        auto s = static_cast<CallState>(i);
        EXPECT_EQ(parse_call_state(call_state_name(s)), s);
    }
    EXPECT_EQ(channel_state_name(ChannelState::CS_SOFT_EXECUTE), "CS_SOFT_EXECUTE");
    EXPECT_EQ(parse_channel_state("CS_ROUTING"), ChannelState::CS_ROUTING);
    EXPECT_EQ(parse_call_state("RING_WAIT"), CallState::RING_WAIT);
    // Wrong case, trailing blanks, an empty string and partial names are all refused.
    for (const char* bad : {"cs_routing", "CS_ROUTING ", "", "ROUTING", "CS_"}) {
        EXPECT_FALSE(parse_channel_state(bad)) << bad;
    }
    for (const char* bad : {"ringing", " RINGING", "CS_NEW"}) EXPECT_FALSE(parse_call_state(bad));
    EXPECT_EQ(parse_call_direction("inbound"), CallDirection::Inbound);
    EXPECT_EQ(parse_call_direction("outbound"), CallDirection::Outbound);
    EXPECT_EQ(call_direction_name(CallDirection::Outbound), "outbound");
    for (const char* bad : {"Inbound", "OUTBOUND", "in", ""})
        EXPECT_FALSE(parse_call_direction(bad));
}

// Each pair is checked both ways: name to cause to code, and code back to the same cause.
TEST(DomainTypes, HangupCausesCarryTheirCodes) {
    struct {
        const char* name;
        std::uint16_t code;
    } cases[] = {
        {"UNALLOCATED_NUMBER", 1},  {"NO_ROUTE_DESTINATION", 3},
        {"NORMAL_CLEARING", 16},    {"USER_BUSY", 17},
        {"NO_ANSWER", 19},          {"CALL_REJECTED", 21},
        {"NORMAL_UNSPECIFIED", 31}, {"NORMAL_TEMPORARY_FAILURE", 41},
        {"WRONG_CALL_STATE", 101},  {"INTERWORKING", 127},
        {"ORIGINATOR_CANCEL", 487}, {"LOSE_RACE", 702},
        {"MEDIA_TIMEOUT", 804},     {"REJECT_ALL", 825},
    };
    for (const auto& c : cases) {
        auto cause = parse_hangup_cause(c.name);
        ASSERT_TRUE(cause) << c.name;
        EXPECT_EQ(hangup_cause_code(*cause), c.code) << c.name;
        EXPECT_EQ(hangup_cause_from_code(c.code), cause);
    }
    // Every cause prints the name it parses from; codes are distinct.
    for (HangupCause cause : all_hangup_causes()) {
        EXPECT_EQ(parse_hangup_cause(hangup_cause_name(cause)), cause);
        EXPECT_EQ(hangup_cause_from_code(hangup_cause_code(cause)), cause);
    }
    EXPECT_GT(all_hangup_causes().size(), 80u);
    for (const char* bad : {"BOGUS", "normal_clearing", "NORMAL_CLEARING]", ""}) {
        EXPECT_FALSE(parse_hangup_cause(bad)) << bad;
    }
    // 4 is not among the codes, so no cause is returned.
    EXPECT_FALSE(hangup_cause_from_code(4));
}

// Names match ignoring case, but the "variable_" prefix is not stripped by the parser.
// `strip_variable_prefix` removes it only when something follows it.
TEST(DomainTypes, ChannelVariablesLookUpIgnoringCase) {
    EXPECT_EQ(parse_channel_variable("Effective_Caller_ID_Name"),
              ChannelVariable::effective_caller_id_name);
    EXPECT_EQ(parse_channel_variable("ORIGINATION_UUID"), ChannelVariable::origination_uuid);
    EXPECT_FALSE(parse_channel_variable("variable_caller_id_name"));
    EXPECT_FALSE(parse_channel_variable("caller_id"));
    EXPECT_EQ(channel_variable_name(ChannelVariable::other_loopback_leg_uuid),
              "other_loopback_leg_uuid");
    EXPECT_TRUE(is_loopback_variable(ChannelVariable::loopback_bowout_other_uuid));
    EXPECT_FALSE(is_loopback_variable(ChannelVariable::bridge_uuid));
    EXPECT_EQ(strip_variable_prefix("variable_bridge_uuid"), "bridge_uuid");
    EXPECT_EQ(strip_variable_prefix("variable_"), "variable_");
    EXPECT_EQ(strip_variable_prefix("bridge_uuid"), "bridge_uuid");
}

// The "ARRAY::" prefix is required; without it there is no parse and a count of 0. Items split
// only on "|:", so a lone "|" stays inside "b c|x", and an empty item between two separators is
// kept. "ARRAY::" alone gives one empty item.
TEST(DomainTypes, ArrayValues) {
    EXPECT_FALSE(parse_array_value("a|:b"));
    EXPECT_EQ(array_item_count("plain"), 0u);
    auto items = parse_array_value("ARRAY::a|:|:b c|x");
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (std::vector<std::string_view>{"a", "", "b c|x"}));
    EXPECT_EQ(array_item_count("ARRAY::"), 1u);
    EXPECT_EQ(parse_array_value("ARRAY::")->at(0), "");
}

// Lookup ignores case and returns the canonical spelling, so "OPUS" gives "opus" and "ilbc" gives
// "iLBC". Default ptime and bitrate are optional and empty for opus, SPEEX and the video codecs.
TEST(DomainTypes, CodecTableCanonicalisesNamesAndKnowsDefaults) {
    struct {
        const char* written;
        const char* canonical;
        std::optional<std::uint32_t> ptime;
        std::optional<std::uint32_t> bitrate;
    } cases[] = {
        {"pcmu", "PCMU", 20, 64000},
        {"PCMA", "PCMA", 20, 64000},
        {"gsm", "GSM", 20, 13200},
        {"G723", "G723", 30, 6300},
        {"g722", "G722", 20, 64000},
        {"G729", "G729", 20, 8000},
        {"OPUS", "opus", 20, std::nullopt},
        {"ilbc", "iLBC", 30, 13330},
        {"speex", "SPEEX", 20, std::nullopt},
        {"g7221", "G7221", 20, 32000},
        {"amr", "AMR", 20, 12200},
        {"vp8", "VP8", std::nullopt, std::nullopt},
        {"h264", "H264", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const CodecInfo* info = find_codec(c.written);
        ASSERT_TRUE(info) << c.written;
        EXPECT_EQ(info->name, c.canonical);
        EXPECT_EQ(info->ptime_ms, c.ptime) << c.written;
        EXPECT_EQ(info->bitrate, c.bitrate) << c.written;
    }
    EXPECT_TRUE(find_codec("H264")->video);
    // An unknown name comes back unchanged.
    EXPECT_EQ(canonical_codec_name("x-unknown"), "x-unknown");
    // iLBC is looked up by ptime: 20 has a mode, 25 has none.
    EXPECT_EQ(ilbc_mode(20)->ptime_ms, 20u);
    EXPECT_FALSE(ilbc_mode(25));
}

}  // namespace
}  // namespace tessly::core
