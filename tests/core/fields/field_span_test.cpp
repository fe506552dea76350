/*
 * Tests the field span finder. message_spans finds typed spans of call data in a message, such as
 * channel names, addresses, caller names and numbers, destination numbers, variable values, UUIDs
 * and call IDs. line_spans does the same for a whole log line, with offsets into that line, and
 * tags every span with the attached-line index it is given. entry_spans gathers the message's
 * spans first and then each attached line's. collect_entry_spans, which reuses a SpanMemo and the
 * entry's classification, must give the same set as entry_spans. Spans are shown as "kind:text" so
 * that expectations read as plain text.
 */
#include "core/fields/field_span.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/entry/entry_stream.h"
#include "core/line_source.h"
#include "core/message/classify.h"
#include "support/span_order.h"

namespace tessly::core {
namespace {

using Shown = std::vector<std::string>;

// Each span as "kind:text", in order.
Shown show(std::string_view text, const std::vector<FieldSpan>& spans) {
    // Slices `text` by each span's start and end, so the expected list follows the finder's output
    // order and checks both offsets and kinds.
    Shown out;
    for (const FieldSpan& s : spans) {
        out.push_back(std::string(span_kind_name(s.kind)) + ":" +
                      std::string(text.substr(s.start, s.end - s.start)));
    }
    return out;
}

constexpr const char* kU = "5d16f92e-8a24-4215-9c4f-1950c7ec07cf";

// One message and the spans it must yield, in output order.
struct Case {
    std::string message;
    Shown spans;
};

// Empty bracketed values such as "[]" and "()" give no span. A 35-character prefix of a UUID gives
// nothing, so a UUID span needs all 36 characters.
TEST(MessageSpans, FindCallDataByCategory) {
    const std::string u = kU;
    const Case cases[] = {
        // channel names and the address after their last "@"
        {"EXECUTE [depth=0] sofia/internal/1000@10.0.0.1:5060 answer()",
         {"channel-name:sofia/internal/1000@10.0.0.1:5060", "ip-addr:10.0.0.1"}},
        {"EXECUTE [depth=0] sofia/internal/1000@[::1]:5060 answer()",
         {"channel-name:sofia/internal/1000@[::1]:5060", "ip-addr:::1"}},
        {"EXECUTE [depth=0] sofia/internal/1000@2001:db8::1 answer()",
         {"channel-name:sofia/internal/1000@2001:db8::1", "ip-addr:2001:db8::1"}},
        {"EXECUTE [depth=0] sofia/internal/1000@pbx.example.com answer()",
         {"channel-name:sofia/internal/1000@pbx.example.com"}},
        {"EXECUTE [depth=0] sofia/internal/1000@10.0.0.1 answer()",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1"}},
        {"EXECUTE [depth=0] sofia/internal/1000@[nothost]:5060 answer()",
         {"channel-name:sofia/internal/1000@[nothost]:5060"}},
        {"EXECUTE [depth=0] sofia/internal/1000@::ffff:10.0.0.1 answer()",
         {"channel-name:sofia/internal/1000@::ffff:10.0.0.1", "ip-addr:::ffff:10.0.0.1"}},
        {"EXECUTE [depth=0] sofia/internal/1000@1000::1:5060 answer()",
         {"channel-name:sofia/internal/1000@1000::1:5060", "ip-addr:1000::1:5060"}},
        {"EXECUTE [depth=0] sofia/internal/1000@10.0.0.1:5060:x answer()",
         {"channel-name:sofia/internal/1000@10.0.0.1:5060:x"}},
        {"EXECUTE [depth=0] sofia/internal/1000@10.0.0.256:5060 answer()",
         {"channel-name:sofia/internal/1000@10.0.0.256:5060"}},
        {"EXECUTE [depth=0] sofia/internal/1000@10.0.0.1x:5060 answer()",
         {"channel-name:sofia/internal/1000@10.0.0.1x:5060"}},
        {"EXECUTE [depth=0] nochannel app(a)", {}},
        // dialplan traces and "Processing" lines
        {"Dialplan: sofia/internal/1000@10.0.0.1 Regex (PASS) [local] destination_number(1001) "
         "=~ /^1001$/ break=on-false",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1",
          "destination-number:1001"}},
        {"Dialplan: sofia/internal/x Regex (FAIL) [r] ${sip_h_X}(abc) =~ /^z/ break=on-false",
         {"channel-name:sofia/internal/x", "variable-value:abc"}},
        {"Dialplan: sofia/internal/x Regex (FAIL) [r] caller_id_name() =~ /^z/ break=on-false",
         {"channel-name:sofia/internal/x"}},
        {"Processing Bob Smith <1000>->1001 in context public",
         {"caller-id-name:Bob Smith", "caller-id-number:1000", "destination-number:1001"}},
        {"Processing 1000->1001 in context default", {"destination-number:1001"}},
        {"Processing 1000 <1000>-> in context default",
         {"caller-id-name:1000", "caller-id-number:1000"}},
        // CHANNEL_DATA fields
        {"Channel-Name: [sofia/internal/1000@10.0.0.1]",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1"}},
        {"Caller-Caller-ID-Name: [Bob]", {"caller-id-name:Bob"}},
        {"Caller-Caller-ID-Number: [1000]", {"caller-id-number:1000"}},
        {"Caller-Destination-Number: [1001]", {"destination-number:1001"}},
        {"Caller-Network-Addr: [10.0.0.1]", {"variable-value:10.0.0.1"}},
        {"Caller-Caller-ID-Name: []", {}},
        // variables in their several spellings
        {"variable_effective_caller_id_name: [Bob]", {"caller-id-name:Bob"}},
        {"variable_sip_from_user: [1000]", {"variable-value:1000"}},
        {"variable_x: []", {}},
        {"SET sofia/internal/1000@10.0.0.1 [effective_caller_id_name]=[Bob]",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1", "caller-id-name:Bob"}},
        {"EXPORT (export_vars) [origination_caller_id_number]=[1000]", {"caller-id-number:1000"}},
        {"UNSHIFT [x] [destination_number]=[1001]", {"destination-number:1001"}},
        {"sofia/internal/1000@10.0.0.1 EXPORTING[export_vars] [caller_id_number]=[1000] to event",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1",
          "caller-id-number:1000"}},
        {"CoreSession::setVariable(caller_id_name, Bob Smith)", {"caller-id-name:Bob Smith"}},
        {"CoreSession::setVariable(x)", {}},
        {"set variable destination_number=1001", {"destination-number:1001"}},
        {"UNSET caller_id_name", {}},
        {"SET sofia/x [variable_caller_id_name]=[Bob]",
         {"channel-name:sofia/x", "variable-value:Bob"}},
        // state changes, media and lifecycle
        {"(sofia/internal/1000@10.0.0.1) State NEW",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1"}},
        {"sofia/internal/1000@10.0.0.1 SOFIA EARLY MEDIA",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1"}},
        {"() State NEW", {}},
        {"Hangup sofia/internal/1000@x [CS_EXECUTE] [NORMAL_CLEARING]",
         {"channel-name:sofia/internal/1000@x"}},
        {"New Channel sofia/internal/1000@10.0.0.1 [" + u + "]",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1", "uuid:" + u}},
        {"Channel [sofia/internal/1000] has been answered", {}},
        // SIP invites
        {"sofia/internal/1000@10.0.0.1 receiving invite from 10.0.0.9:5060 version: 1.10 call-id: "
         "abc@host",
         {"channel-name:sofia/internal/1000@10.0.0.1", "ip-addr:10.0.0.1", "ip-addr:10.0.0.9",
          "call-id:abc@host"}},
        {"sofia/internal/1000 receiving invite from [2001:db8::9]:5060 call-id: (null)",
         {"channel-name:sofia/internal/1000", "ip-addr:2001:db8::9"}},
        {"sofia/external/x sending invite from 10.0.0.9:5060 call-id: c1",
         {"channel-name:sofia/external/x", "call-id:c1"}},
        // categories without rules: only UUIDs
        {"RECV DTMF 5:100 " + u, {"uuid:" + u}},
        {"Local SDP " + u, {"uuid:" + u}},
        {"Audio Codec Compare [PCMU:0:8000:20:64000:1] " + u, {"uuid:" + u}},
        {"Originate Resulted in Success: [sofia/x] Peer UUID: " + u, {"uuid:" + u}},
        {u.substr(0, 35), {}},
    };
    for (const Case& c : cases) {
        // Each message is its own case name, so a failure names the message that broke.
        EXPECT_EQ(show(c.message, message_spans(c.message)), c.spans) << c.message;
    }
}

TEST(MessageSpans, UuidsAgainstOtherSpans) {
    const std::string u = kU;
    // A variable whose value is a UUID: both spans, the variable one first.
    std::string var = "variable_bridge_uuid: [" + u + "]";
    // Both spans cover the same text, with the same start and length, so rank alone puts the
    // variable-value span first.
    EXPECT_EQ(show(var, message_spans(var)), (Shown{"variable-value:" + u, "uuid:" + u}));
    // A UUID inside a channel name is part of the name.
    std::string ch = "EXECUTE [depth=0] loopback/" + u + "-a bridge(x)";
    // The UUID inside the channel name gets no separate uuid span.
    EXPECT_EQ(show(ch, message_spans(ch)), (Shown{"channel-name:loopback/" + u + "-a"}));
    // Back-to-back UUIDs and a UUID at the very end.
    std::string two = u + u + " x " + u;
    EXPECT_EQ(message_spans(two).size(), 3u);
    // The third UUID ends the text, so its span starts 36 bytes before the end.
    EXPECT_EQ(message_spans(two)[2].start, two.size() - 36);
    EXPECT_EQ(message_spans(u).size(), 1u);
}

TEST(MessageSpans, SortedByStartThenLongerThenRank) {
    auto spans = message_spans("Channel-Name: [sofia/internal/1000@10.0.0.1]");
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].kind, SpanKind::ChannelName);
    // "Channel-Name: [" is 15 bytes, so the name starts at 15. "sofia/internal/1000@" adds 20
    // more, so the address starts at 35.
    EXPECT_EQ(spans[0].start, 15u);
    EXPECT_EQ(spans[1].kind, SpanKind::IpAddr);
    EXPECT_EQ(spans[1].start, 35u);
    // message_spans leaves origin empty; only line and entry spans set it.
    for (const auto& s : spans) EXPECT_FALSE(s.origin);
}

TEST(LineSpans, OffsetsIntoTheWholeLine) {
    const std::string u = kU;
    std::string line = u + " Dialplan: sofia/internal/1000@10.0.0.1 parsing [default->x]";
    // The index 3 given here is stamped on every span. The line's leading UUID is found at offset
    // 0 of the whole line.
    auto spans = line_spans(line, 3);
    EXPECT_EQ(show(line, spans), (Shown{"uuid:" + u, "channel-name:sofia/internal/1000@10.0.0.1",
                                        "ip-addr:10.0.0.1"}));
    for (const auto& s : spans) EXPECT_EQ(s.origin, 3u);
    EXPECT_EQ(spans[0].start, 0u);

    std::string full =
        u + " 2026-01-08 10:00:00.123456 [DEBUG] switch_core.c:1 Caller-Caller-ID-Name: [Bob]";
    // The timestamp, level and source in a full header yield no spans; only the UUID and the
    // message's fields do.
    EXPECT_EQ(show(full, line_spans(full, 0)), (Shown{"uuid:" + u, "caller-id-name:Bob"}));

    std::string plain = "variable_caller_id_number: [1000]";
    // A line with no header is read whole as a message.
    EXPECT_EQ(show(plain, line_spans(plain, 0)), (Shown{"caller-id-number:1000"}));
    EXPECT_TRUE(line_spans("", 0).empty());
}

TEST(EntrySpans, MessageFirstThenEachLine) {
    const std::string u = kU;
    LogEntry entry;
    entry.message = "Processing 1000 <1000>->1001 in context default";
    entry.attached.add(u + " Caller-Caller-ID-Name: [Bob]");
    entry.attached.add("nothing here");
    entry.attached.add("Channel-Name: [sofia/x]");
    auto spans = entry_spans(entry);
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_FALSE(spans[0].origin);
    EXPECT_EQ(spans[2].kind, SpanKind::DestinationNumber);
    EXPECT_EQ(spans[3].origin, 0u);
    EXPECT_EQ(spans[3].kind, SpanKind::Uuid);
    EXPECT_EQ(spans[4].kind, SpanKind::CallerIdName);
    EXPECT_EQ(spans[5].origin, 2u);
    EXPECT_EQ(spans[5].kind, SpanKind::ChannelName);
}

using tessly::testing::in_full_order;

// collect_entry_spans takes the message's category from the entry stream's
// classification and remembers the last channel's address; every way a
// category leads to spans gives the same set, with the memo hit or missed.
TEST(EntrySpans, CollectedForCountingAreTheSameSpans) {
    const std::string u = kU;
    // The full header makes each message below start its own entry. "CHANNEL_DATA:" and "Local
    // SDP:" take the headerless lines that follow as attached lines, giving 17 messages plus
    // "Local SDP:" for the 18 entries.
    const std::string head = u + " 2026-01-08 10:00:00.123456 [DEBUG] mod.c:1 ";
    const std::string ch = "sofia/internal/1000@10.0.0.1:5060";
    std::string text;
    for (const std::string& message : std::vector<std::string>{
             "EXECUTE [depth=0] " + ch + " set(effective_caller_id_name=Bob)",
             "Dialplan: " + ch + " Regex (PASS) [r] destination_number(1001) =~ /^1001$/ break=on",
             "Processing Bob <1000>->1001 in context default",
             "Caller-Caller-ID-Number: [1000]",
             "variable_caller_id_name: [Bob]",
             "SET " + ch + " [effective_caller_id_name]=[Bob]",
             ch + " EXPORTING[export_vars] [x]=[" + u + "] to event",
             "(" + ch + ") State Change CS_NEW -> CS_INIT",
             ch + " receiving invite from 10.0.0.9:5060 call-id: abc@host",
             "New Channel " + ch + " [" + u + "]",
             "Hangup " + ch + " [CS_EXECUTE] [NORMAL_CLEARING]",
             "AUDIO RTP [" + ch + "] 10.0.0.1 port 16384 -> 10.0.0.9 port 5004 codec: 0 ms: 20",
             "RECV DTMF 5:100 " + u,
             "EXECUTE [depth=0] sofia/internal/1000@pbx.example.com answer()",
             "(sofia/internal/1000@pbx.example.com) State Change CS_NEW -> CS_INIT",
             "EXECUTE [depth=0] " + ch + " answer()",
             "CHANNEL_DATA:",
         }) {
        text += head + message + "\n";
    }
    // These lines have no header, so they attach to the CHANNEL_DATA entry above.
    text += "Channel-Name: [" + ch + "]\nvariable_uuid: [" + u + "]\n";
    // SDP body lines are not classified; lines that only look like them are.
    text += head + "Local SDP:\n" + u + " v=0\n" + u + " c=IN IP4 10.0.0.1\n" + u +
            " a=fmtp:101 0-15 " + u + "\n" + u + " s=State Change\n" + u + " a=x-y: [z]\n" + u +
            " Media-Name: [" + ch + "]\n" + u + " (=" + ch + ") x\n";

    EntryStream stream(std::make_unique<MemoryLineSource>(MemoryLineSource::from_text(text)));
    std::size_t entries = 0, spans = 0;
    // One memo over the whole stream. Channels with an address host alternate with the
    // pbx.example.com host, which is not an address.
    SpanMemo memo;
    while (auto entry = stream.next()) {
        ++entries;
        std::vector<FieldSpan> collected;
        collect_entry_spans(*entry, collected, memo);
        const auto found = entry_spans(*entry);
        spans += found.size();
        EXPECT_EQ(in_full_order(collected), in_full_order(found)) << entry->message;
    }
    EXPECT_EQ(entries, 18u);
    EXPECT_GT(spans, 30u);

    // Attached lines of every shape the line parser knows, the quickly split
    // "<uuid> <message>" among them.
    LogEntry entry;
    entry.message = "Processing Bob <1000>->1001 in context default";
    // Set by hand because this entry is built without the stream, and collect_entry_spans takes
    // the message's category from it.
    entry.classification = classify(entry.message);
    // The shapes are: a full header; a UUID followed by a date only or a year only; a UUID alone;
    // a UUID run into other text; a timestamped header with a UUID in its message; and a bare
    // line.
    for (const std::string& line : std::vector<std::string>{
             head + "Caller-Caller-ID-Name: [Bob]",
             u + " 2026-01-08 Channel-Name: [" + ch + "]",
             u + " 2026 Channel-Name: [" + ch + "]",
             u + " ",
             u + "x Channel-Name: [" + ch + "]",
             "2026-01-08 10:00:00.123456 [DEBUG] mod.c:1 " + u + " Channel-Name: [" + ch + "]",
             "Channel-Name: [" + ch + "]",
         }) {
        entry.attached.add(line);
    }
    std::vector<FieldSpan> collected;
    // The memo is carried over from the stream above, so it starts non-empty.
    collect_entry_spans(entry, collected, memo);
    EXPECT_EQ(in_full_order(collected), in_full_order(entry_spans(entry)));
}

TEST(VariableSpanKind, SevenNamesHaveTheirOwnKinds) {
    struct {
        const char* name;
        SpanKind kind;
    } cases[] = {
        {"caller_id_name", SpanKind::CallerIdName},
        {"variable_effective_caller_id_name", SpanKind::CallerIdName},
        {"ORIGINATION_CALLER_ID_NAME", SpanKind::CallerIdName},
        {"Caller_ID_Number", SpanKind::CallerIdNumber},
        {"variable_effective_caller_id_number", SpanKind::CallerIdNumber},
        {"origination_caller_id_number", SpanKind::CallerIdNumber},
        {"variable_destination_number", SpanKind::DestinationNumber},
        {"variable_", SpanKind::VariableValue},
        {"variable_variable_caller_id_name", SpanKind::VariableValue},
        {"sip_from_user", SpanKind::VariableValue},
        {"origination_uuid", SpanKind::VariableValue},
        {"", SpanKind::VariableValue},
    };
    // Names match regardless of case. One leading "variable_" and the "effective_" and
    // "origination_" forms map to the same kinds. A bare or doubled "variable_" prefix, an empty
    // name or any other name falls back to VariableValue.
    for (const auto& c : cases) EXPECT_EQ(variable_span_kind(c.name), c.kind) << c.name;
    EXPECT_EQ(span_kind_name(SpanKind::DestinationNumber), "destination-number");
    // The rank breaks ties between spans with the same start and length.
    EXPECT_EQ(span_kind_rank(SpanKind::IpAddr), 6);
}

}  // namespace
}  // namespace tessly::core
