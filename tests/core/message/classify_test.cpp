/*
 * Tests classify, which maps a log message to a MessageKind carrying a Category and a payload
 * variant whose TextRanges point into the message, together with category_name, parse_category,
 * display and prefixed_variable_name. The helper described flattens a classification into one
 * string of the category name and the payload fields, and display_of gives the short display form,
 * so each expectation is a plain string comparison. A parameterised suite pins down which category
 * wins when several tests could match. The named tests check payload extraction for each kind and
 * that substring needles are found at every offset across 16-byte scan blocks.
 */
#include "core/message/classify.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace tessly::core {
namespace {

// The classification of `message` with its payload read out of the message, in one line:
// "execute channel=sofia/x application=set arguments=a=b depth=0".
std::string described(std::string_view message) {
    // Ranges in the payload are resolved against this same message, so message must be the text
    // that was classified.
    const MessageKind kind = classify(message);
    std::string out(category_name(kind.category()));
    auto field = [&](std::string_view name, std::string_view value) {
        out.append(" ").append(name).append("=").append(value);
    };
    // std::visit picks the branch by payload type at compile time; payload types not listed here
    // add no fields, so only the category name is printed for them.
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, ExecutePayload>) {
                field("channel", p.channel.of(message));
                field("application", p.application.of(message));
                field("arguments", p.arguments.of(message));
                field("depth", std::to_string(p.depth));
            } else if constexpr (std::is_same_v<T, DialplanPayload>) {
                field("channel", p.channel.of(message));
                field("text", p.text.of(message));
            } else if constexpr (std::is_same_v<T, ChannelFieldPayload>) {
                field("name", p.name.of(message));
                field("value", p.value.of(message));
            } else if constexpr (std::is_same_v<T, VariablePayload>) {
                // prefixed_variable_name gives the name with its "variable_" prefix, adding it for
                // forms such as SET and UNSET whose text lacks it.
                field("name", prefixed_variable_name(p, message));
                field("value", p.value.of(message));
            } else if constexpr (std::is_same_v<T, StateChangePayload> ||
                                 std::is_same_v<T, MediaPayload> ||
                                 std::is_same_v<T, ChannelLifecyclePayload> ||
                                 std::is_same_v<T, EventSocketPayload>) {
                field("text", p.text.of(message));
            } else if constexpr (std::is_same_v<T, SipInvitePayload>) {
                field("profile", p.profile.of(message));
                // An absent call id prints "none", which keeps it apart from a present but empty
                // one.
                field("call_id", p.call_id ? p.call_id->of(message) : "none");
                field("sending", p.sending ? "yes" : "no");
            } else if constexpr (std::is_same_v<T, DtmfPayload>) {
                field("source", dtmf_source_name(p.source));
                field("digit", std::string(1, p.digit));
                // A DTMF without a duration prints "none"; otherwise it prints the duration in
                // milliseconds.
                field("duration", p.duration_ms ? std::to_string(*p.duration_ms) : "none");
            }
        },
        kind.payload);
    return out;
}

std::string display_of(std::string_view message) {
    return display(classify(message), message);
}

struct CategoryCase {
    std::string message;
    Category expected;
};

class ClassifyCategory : public ::testing::TestWithParam<CategoryCase> {};

// On failure the display form of the message is streamed too, showing which category was chosen
// instead.
TEST_P(ClassifyCategory, PicksTheFirstTestThatHolds) {
    const auto& c = GetParam();
    EXPECT_EQ(classify(c.message).category(), c.expected)
        << c.message << " -> " << display_of(c.message);
}

// Pairs of cases mark each test's boundary: "variable_x:[y]" needs a blank after the colon, a lone
// "SDP" is General while "blah SDP" is a marker, "Audio Codec Compare" needs a bracketed codec,
// and "RECV DTMF" needs a digit:duration pair.
INSTANTIATE_TEST_SUITE_P(
    Order, ClassifyCategory,
    ::testing::Values(
        // Earlier tests win over later ones.
        CategoryCase{"EXECUTE [depth=0] sofia/x export(CHANNEL_DATA)", Category::Execute},
        CategoryCase{"Execute x", Category::Execute},
        CategoryCase{"Dialplan: sofia/x Remote SDP", Category::Dialplan},
        CategoryCase{"Chatplan: x", Category::Dialplan},
        CategoryCase{"Processing x", Category::General},
        CategoryCase{"Processing 1000 <1000>->1001 in context default", Category::Dialplan},
        CategoryCase{"Processing recursive conditions level:1", Category::Dialplan},
        CategoryCase{"CHANNEL_DATA:", Category::ChannelData},
        CategoryCase{"dump CHANNEL_DATA Local SDP", Category::ChannelData},
        CategoryCase{"variable_x:[y]", Category::General},
        CategoryCase{"variable_x: [y]", Category::Variable},
        CategoryCase{"variable_x Local SDP", Category::SdpMarker},
        CategoryCase{"Patched Local SDP Change", Category::SdpMarker},
        CategoryCase{"x local-sdp y", Category::SdpMarker},
        CategoryCase{"remote-sdp", Category::SdpMarker},
        CategoryCase{"x remote-sdp", Category::SdpMarker},
        CategoryCase{"blah SDP", Category::SdpMarker},
        CategoryCase{"blah SDP:", Category::SdpMarker}, CategoryCase{"SDP", Category::General},
        CategoryCase{"Callstate Change", Category::StateChange},
        CategoryCase{"sofia/x State Change CS_INIT", Category::StateChange},
        CategoryCase{"Statechange", Category::General}, CategoryCase{"SET x", Category::General},
        CategoryCase{"SET sofia/internal/1000 [foo]=[bar]", Category::Variable},
        CategoryCase{"EXPORT (export_vars) [a]=[b]", Category::Variable},
        CategoryCase{"PUSH [a]=[b]", Category::Variable},
        CategoryCase{"UNSHIFT [x] [a]=[b]", Category::Variable},
        CategoryCase{"Audio Codec Compare [PCMU:0:8000:20:64000:1]", Category::CodecNegotiation},
        CategoryCase{"Video Codec Compare [H264:102]", Category::CodecNegotiation},
        CategoryCase{"Audio Codec Compare", Category::General},
        CategoryCase{"CoreSession::setVariable(x)", Category::Variable},
        CategoryCase{"UNSET foo", Category::Variable},
        CategoryCase{"set variable x", Category::General},
        CategoryCase{"set variable x=1", Category::Variable},
        CategoryCase{"Transfer sofia/x to XML[1000@default]", Category::Dialplan},
        CategoryCase{"(sofia/internal/1000) State NEW", Category::StateChange},
        CategoryCase{"(sofia/internal/1000) Running Something", Category::ChannelLifecycle},
        CategoryCase{"SOFIA EARLY MEDIA", Category::StateChange},
        CategoryCase{"checking conditio", Category::General},
        CategoryCase{"checking condition x", Category::ChannelLifecycle},
        CategoryCase{"action(", Category::ChannelLifecycle},
        CategoryCase{"Event Socket Command from ::1:1234: api status", Category::EventSocket},
        CategoryCase{"Set 2833 dtmf", Category::Media},
        CategoryCase{"AUDIO RTP [sofia/x] 10.0.0.1 port 1 -> 10.0.0.2 port 2", Category::Media},
        CategoryCase{"Parsing session specific variables", Category::Media},
        CategoryCase{"Channel [sofia/internal/1000] has been answered", Category::ChannelLifecycle},
        CategoryCase{"Queue digit delay of 0", Category::ChannelLifecycle},
        CategoryCase{"Application answer Requires media on channel x", Category::ChannelLifecycle},
        CategoryCase{"Application answer", Category::General},
        CategoryCase{"sofia/x RTC", Category::ChannelLifecycle},
        CategoryCase{"sofia/x", Category::General},
        CategoryCase{"sofia/x RTC x", Category::StateChange},
        CategoryCase{"sofia/x Standard ANSWER", Category::StateChange},
        CategoryCase{"sofia/x AUDIO RTP up", Category::Media},
        CategoryCase{"loopback/x-a setting variable [a]=[b]", Category::Variable},
        CategoryCase{"loopback/x-a setting variable a=b", Category::ChannelLifecycle},
        CategoryCase{"sofia/internal/x sending invite call-id: abc", Category::SipInvite},
        CategoryCase{"sofia/internal/x[a b] rest here", Category::ChannelLifecycle},
        CategoryCase{"Unique-ID: abc", Category::ChannelField},
        CategoryCase{"Direction: [inbound]", Category::General},
        CategoryCase{"9abc-def: x", Category::General}, CategoryCase{"A b-c: d", Category::General},
        CategoryCase{"RECV DTMF x", Category::General},
        CategoryCase{"RECV DTMF 5:100", Category::Dtmf}, CategoryCase{"", Category::General},
        CategoryCase{"\xff\xfe garbage \x01", Category::General}));

TEST(Classify, FillsExecutePayload) {
    const std::string m = "EXECUTE [depth=0] sofia/internal/1000 set(foo=bar)";
    EXPECT_EQ(described(m),
              "execute channel=sofia/internal/1000 application=set arguments=foo=bar depth=0");
    // display shows the category with the application name in parentheses.
    EXPECT_EQ(display_of(m), "execute(set)");
}

// A Dialplan: line takes its first word as the channel and the rest as text, so a single word
// leaves the text empty. Processing and Transfer lines have no channel; the Processing text starts
// after the word Processing, while Transfer keeps its whole message.
TEST(Classify, FillsDialplanPayloads) {
    EXPECT_EQ(described("Dialplan: sofia/internal/1000@x parsing [public->x] continue=false"),
              "dialplan channel=sofia/internal/1000@x text=parsing [public->x] continue=false");
    EXPECT_EQ(described("Dialplan: lonely"), "dialplan channel=lonely text=");
    EXPECT_EQ(described("Processing 1000 <1000>->1001 in context default"),
              "dialplan channel= text=1000 <1000>->1001 in context default");
    EXPECT_EQ(described("Transfer x"), "dialplan channel= text=Transfer x");
}

TEST(Classify, NamesVariablesWithTheirPrefix) {
    struct Case {
        std::string message;
        std::string name;
        std::string value;
    };
    // These cases cover each variable form. SET takes the bracketed name. setVariable splits at
    // its comma, and without one it gives an empty name with the whole message as value. set
    // variable splits at the first '='. EXPORTING keeps nested brackets inside the value.
    const Case cases[] = {
        {"variable_x: [y]", "variable_x", "y"},
        {"SET sofia/internal/1000@10.0.0.1 [effective_caller_id_name]=[Bob]",
         "variable_effective_caller_id_name", "Bob"},
        {"CoreSession::setVariable(foo, bar baz)", "variable_foo", "bar baz"},
        {"CoreSession::setVariable(x)", "", "CoreSession::setVariable(x)"},
        {"UNSET [foo]", "variable_foo", ""},
        {"set variable a=b=c", "variable_a", "b=c"},
        {"sofia/x EXPORTING[export_vars] [a]=[b [c]] d", "variable_a", "b [c]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(described(c.message), "variable name=" + c.name + " value=" + c.value)
            << c.message;
    }
}

TEST(Classify, FieldValueKeepsLaterColons) {
    // Only the first colon separates name from value; later ones stay in the value.
    EXPECT_EQ(described("A-b: c: d"), "channel-field name=A-b value=c: d");
    EXPECT_EQ(display_of("Channel-State: [CS_EXECUTE]"), "field(Channel-State)");
}

TEST(Classify, SdpDirectionFollowsTheMarkerWording) {
    // Returns nullopt unless the message classified to an SdpMarkerPayload, so a wrong category
    // also fails the comparisons.
    auto direction = [](const std::string& m) {
        const MessageKind kind = classify(m);
        const auto* p = kind.get<SdpMarkerPayload>();
        return p ? std::optional(p->direction) : std::nullopt;
    };
    EXPECT_EQ(direction("Local SDP:"), SdpDirection::Local);
    EXPECT_EQ(direction("Ring SDP:"), SdpDirection::LocalRing);
    EXPECT_EQ(direction("Remote SDP:"), SdpDirection::Remote);
    // "Ring SDP" is tested before "Local SDP", whatever their order in the text.
    EXPECT_EQ(direction("Local SDP then Ring SDP"), SdpDirection::LocalRing);
    // local-sdp wins over Remote SDP here, so Local is tested before Remote whatever the order in
    // the text.
    EXPECT_EQ(direction("Remote SDP then local-sdp"), SdpDirection::Local);
    // A bare trailing SDP still marks the message, but with Unknown direction.
    EXPECT_EQ(direction("a long message that ends in the four bytes SDP"), SdpDirection::Unknown);
    EXPECT_EQ(display_of("Remote SDP:"), "sdp(remote)");
    EXPECT_EQ(display_of("Ring SDP:"), "sdp(local-ring)");
}

TEST(Classify, MarkersAreFoundAtEveryOffset) {
    // The substring tests scan in 16-byte blocks; a needle must be found across a block edge.
    for (std::size_t pad = 0; pad < 40; ++pad) {
        // Padding of 0 to 39 bytes puts each needle's start at every position within a 16-byte
        // block at least twice.
        const std::string filler(pad, 'x');
        EXPECT_EQ(classify(filler + " Local SDP").category(), Category::SdpMarker) << pad;
        EXPECT_EQ(classify(filler + " local-sdp ").category(), Category::SdpMarker) << pad;
        EXPECT_EQ(classify(filler + "CHANNEL_DATA").category(), Category::ChannelData) << pad;
        EXPECT_EQ(classify(filler + " Callstate Change").category(), Category::StateChange);
    }
}

TEST(Classify, ChannelPrefixedMessagesCarryTheirRest) {
    // The channel name runs to the first blank outside square brackets, and the payload text is
    // what follows it.
    EXPECT_EQ(described("sofia/internal/x[a b] rest here"), "channel-lifecycle text=rest here");
    EXPECT_EQ(described("sofia/x RTC x"), "state-change text=RTC x");
    // Names longer than a 16-byte block, with and without brackets.
    EXPECT_EQ(described("sofia/internal/1000@[2001:db8::1]:5060 SOFIA EXECUTE"),
              "state-change text=SOFIA EXECUTE");
    EXPECT_EQ(described("sofia/internal/1000@10.0.0.1:5060 Standard EXECUTE"),
              "state-change text=Standard EXECUTE");
    EXPECT_EQ(described("loopback/a]b[c d]e-a x"), "channel-lifecycle text=x");
    // An unclosed bracket leaves no end to the channel name, so the message falls back to General.
    EXPECT_EQ(classify("sofia/internal/1000@10.0.0.1:5060[unclosed x").category(),
              Category::General);
}

TEST(Classify, ReadsSipInvites) {
    // The profile is the segment after "sofia/" up to the next '/', and the call id is the next
    // word after "call-id:" with leading blanks skipped. A loopback channel gives an empty
    // profile, and "(null)" or nothing after the label gives no call id.
    EXPECT_EQ(described("sofia/internal/1000@10.0.0.1 receiving invite from 10.0.0.1:5060 "
                        "version: 1.10 call-id:  abc@host more"),
              "sip-invite profile=internal call_id=abc@host sending=no");
    EXPECT_EQ(described("sofia/ext sending invite call-id: (null)"),
              "sip-invite profile=ext call_id=none sending=yes");
    EXPECT_EQ(described("loopback/a receiving invite call-id:"),
              "sip-invite profile= call_id=none sending=no");
}

TEST(Classify, ReadsDtmf) {
    // 4294967295 is the largest 32-bit unsigned value; one more makes the whole message General
    // instead of wrapping.
    EXPECT_EQ(described("RTP RECV DTMF 9:4294967295"),
              "dtmf source=rtp digit=9 duration=4294967295");
    EXPECT_EQ(classify("RTP RECV DTMF 9:4294967296").category(), Category::General);
    // A leading '+' on the duration is accepted, and the channel source is shown before the digit.
    EXPECT_EQ(display_of("RECV DTMF *:+100"), "dtmf(channel:*:100ms)");
    EXPECT_EQ(display_of("INFO DTMF(5)x"), "dtmf(sip-info:5)");
    EXPECT_EQ(display_of("Audio Codec Compare [x]"), "codec-negotiation(audio)");
}

TEST(CategoryName, RoundTrips) {
    // parse_category must invert category_name for every category; it matches case exactly, so
    // "Execute" is rejected.
    for (Category c : all_categories()) EXPECT_EQ(parse_category(category_name(c)), c);
    EXPECT_EQ(category_name(Category::ChannelLifecycle), "channel-lifecycle");
    EXPECT_EQ(parse_category("Execute"), std::nullopt);
    // A payload-only MessageKind displays as the bare category name, here with an empty message.
    EXPECT_EQ(display(MessageKind{FileChangePayload{}}, ""), "file-change");
}

}  // namespace
}  // namespace tessly::core
