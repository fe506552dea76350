#include "core/message/classify.h"

#include <cstring>
#include <string>

#include "core/domain/channel_variable.h"
#include "core/message/prefix_set.h"
#include "core/message/shapes.h"
#include "core/text/block_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessly::core {

namespace {

constexpr auto npos = std::string_view::npos;

// Messages about RTP, timers, recording bugs and codecs.
constexpr PrefixSet kMediaPrefixes{std::array<std::string_view, 27>{
    "AUDIO RTP ",
    "VIDEO RTP ",
    "Activating ",
    "RTCP ",
    "Codec ",
    "Starting timer",
    "Record session",
    "Correct audio",
    "No silence detection",
    "Audio params",
    "Attaching BUG",
    "Removing BUG",
    "Stop recording",
    "rtcp_stats:",
    "rtcp_stats_init",
    "Send first packet",
    "Send middle packet",
    "Send end packet",
    "START_RECORDING",
    "Engaging Write Buffer",
    "Setting RTCP",
    "Setting BUG Codec",
    "Set ",
    "Original read codec set to",
    "Forcing crypto_mode",
    "Parsing global variables",
    "Parsing session specific variables",
}};

// Messages about channels being created, rung, answered, bridged and hung up.
constexpr PrefixSet kLifecyclePrefixes{std::array<std::string_view, 27>{
    "New Channel ",
    "Close Channel ",
    "Hangup ",
    "Ring-Ready ",
    "Ring Ready ",
    "Pre-Answer ",
    "Sending early media",
    "Sending BYE",
    "Sending CANCEL",
    "Channel is hung up",
    "Channel ",
    "Call appears",
    "Found channel",
    "3PCC ",
    "Subscribed to 3PCC",
    "New log started",
    "Received a ",
    "Session ",
    "BRIDGE ",
    "Originate ",
    "USAGE:",
    "Split into",
    "Part ",
    "Responding to INVITE",
    "Redirecting to",
    "subscribing to",
    "Queue digit delay",
}};

// What the substring tests look for anywhere in a message, found in one pass.
struct Markers {
    bool channel_data = false;  // "CHANNEL_DATA"
    bool state_change = false;  // "State Change" or "Callstate Change"
    int sdp_rank = 0;  // 3 "Ring SDP", 2 "Local SDP"/"local-sdp", 1 "Remote SDP"/"remote-sdp"
};

// `word` at `pos`, or ending at `end`; the length is known at compile time, so the
// comparison is inlined.
template <std::size_t N>
bool text_at(std::string_view m, std::size_t pos, const char (&word)[N]) {
    constexpr std::size_t n = N - 1;
    return m.size() >= pos + n && std::memcmp(m.data() + pos, word, n) == 0;
}
template <std::size_t N>
bool text_before(std::string_view m, std::size_t end, const char (&word)[N]) {
    constexpr std::size_t n = N - 1;
    return end >= n && end <= m.size() && std::memcmp(m.data() + end - n, word, n) == 0;
}

// Checks the needles anchored at a 'C', 'D' or 'd' at position i.
void check_candidate(std::string_view m, std::size_t i, Markers& mk) {
    const char c = m[i];
    if (c == 'C') {
        if (text_at(m, i, "CHANNEL_DATA")) mk.channel_data = true;
        if (text_at(m, i, "Change") &&
            (text_before(m, i, "State ") || text_before(m, i, "Callstate "))) {
            mk.state_change = true;
        }
        return;
    }
    // "SDP" or "sdp" with the D at i.
    if (i == 0 || i + 1 >= m.size()) return;
    const std::size_t s = i - 1;
    if (c == 'D' && m[s] == 'S' && m[i + 1] == 'P') {
        if (text_before(m, s, "Ring ")) {
            mk.sdp_rank = 3;
        } else if (text_before(m, s, "Local ")) {
            mk.sdp_rank = std::max(mk.sdp_rank, 2);
        } else if (text_before(m, s, "Remote ")) {
            mk.sdp_rank = std::max(mk.sdp_rank, 1);
        }
    } else if (c == 'd' && m[s] == 's' && m[i + 1] == 'p') {
        if (text_before(m, s, "local-")) {
            mk.sdp_rank = std::max(mk.sdp_rank, 2);
        } else if (text_before(m, s, "remote-")) {
            mk.sdp_rank = std::max(mk.sdp_rank, 1);
        }
    }
}

// One pass over the message for every needle of the substring tests: each needle holds a 'C'
// ("CHANNEL_DATA", "Change") or a 'D'/'d' ("SDP", "sdp"), so only those bytes are examined.
Markers scan_markers(std::string_view m) {
    Markers mk;
    const char* p = m.data();
    const std::size_t n = m.size();
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i upper_c = _mm_set1_epi8('C');
        const __m128i lower_d = _mm_set1_epi8('d');
        const __m128i case_bit = _mm_set1_epi8(0x20);
        auto candidates = [&](std::size_t at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, upper_c),
                                             _mm_cmpeq_epi8(_mm_or_si128(v, case_bit), lower_d));
            return static_cast<unsigned>(_mm_movemask_epi8(hit));
        };
        auto check = [&](std::size_t at, unsigned mask) {
            while (mask != 0) {
                check_candidate(m, at + static_cast<std::size_t>(__builtin_ctz(mask)), mk);
                mask &= mask - 1;
            }
            return false;  // every block is examined
        };
        scan_blocks<16>(0, n, candidates, check);
        return mk;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] == 'C' || p[i] == 'D' || p[i] == 'd') check_candidate(m, i, mk);
    }
    return mk;
}

// The pieces of `m` a payload names, as ranges of `m`.
TextRange in(std::string_view m, std::string_view part) {
    return range_in(m, part);
}

MessageKind with_text(Category category, std::string_view m, std::string_view text) {
    const TextRange range = in(m, text);
    switch (category) {
        case Category::StateChange:
            return {StateChangePayload{range}};
        case Category::Media:
            return {MediaPayload{range}};
        case Category::EventSocket:
            return {EventSocketPayload{range}};
        default:
            return {ChannelLifecyclePayload{range}};
    }
}

MessageKind dialplan(std::string_view m, std::string_view channel, std::string_view text) {
    return {DialplanPayload{in(m, channel), in(m, text)}};
}

MessageKind variable(std::string_view m, const VariableShape& shape) {
    return {VariablePayload{in(m, shape.name), in(m, shape.value), shape.named}};
}

MessageKind execute(std::string_view m) {
    const ExecuteShape shape = execute_shape(m);
    return {ExecutePayload{in(m, shape.channel), in(m, shape.application), in(m, shape.arguments),
                           shape.depth}};
}

std::optional<MessageKind> dtmf(std::string_view m) {
    const auto shape = dtmf_shape(m);
    if (!shape) return std::nullopt;
    return MessageKind{DtmfPayload{shape->source, shape->digit, shape->duration_ms}};
}

MessageKind sip_invite(std::string_view m, const ChannelPrefixShape& prefix) {
    const SipInviteShape shape = sip_invite_shape(prefix.channel, prefix.rest);
    std::optional<TextRange> call_id;
    if (shape.call_id) call_id = in(m, *shape.call_id);
    return {SipInvitePayload{in(m, shape.profile), call_id, shape.sending}};
}

std::optional<SdpDirection> sdp_direction(std::string_view m, const Markers& mk) {
    switch (mk.sdp_rank) {
        case 3:
            return SdpDirection::LocalRing;
        case 2:
            return SdpDirection::Local;
        case 1:
            return SdpDirection::Remote;
        default:
            break;
    }
    if (m.ends_with(" SDP:") || m.ends_with(" SDP")) return SdpDirection::Unknown;
    return std::nullopt;
}

// A message that begins with a channel name: what the channel is doing.
MessageKind channel_event(std::string_view m, const ChannelPrefixShape& prefix) {
    const std::string_view r = prefix.rest;
    if (r.starts_with("receiving invite") || r.starts_with("sending invite")) {
        return sip_invite(m, prefix);
    }
    if (r.starts_with("EXPORTING[") || r.starts_with("setting variable [")) {
        if (auto shape = assignment_shape(r)) return variable(m, *shape);
    }
    if (r.starts_with("SOFIA ") || r.starts_with("Standard ") || r.starts_with("RTC ")) {
        return with_text(Category::StateChange, m, r);
    }
    if (kMediaPrefixes.any_prefix_of(r)) return with_text(Category::Media, m, r);
    return with_text(Category::ChannelLifecycle, m, r);
}

// "Name-With-Hyphen: value": a CHANNEL_DATA field line.
std::optional<FieldShape> channel_field(std::string_view m) {
    auto shape = field_shape(m);
    if (!shape) return std::nullopt;
    const std::string_view name = shape->name;
    const bool letter =
        !name.empty() && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (!letter || name.find(' ') != npos || name.find('-') == npos) return std::nullopt;
    return shape;
}

}  // namespace

MessageKind classify(std::string_view m) {
    const char c = m.empty() ? '\0' : m.front();
    // The tests run in this order and the first that holds decides. Each prefix test looks at
    // the first byte before comparing more; the substring tests share one scan.

    // 1. An application run by the dialplan.
    if ((c == 'E' && m.starts_with("EXECUTE ")) || (c == 'E' && m.starts_with("Execute "))) {
        return execute(m);
    }
    // 2. A DTMF digit (only when the digit and duration read).
    if (c == 'R' || c == 'I') {
        if (auto kind = dtmf(m)) return *kind;
    }
    // 3. Dialplan or chatplan trace.
    if ((c == 'D' && m.starts_with("Dialplan: ")) || (c == 'C' && m.starts_with("Chatplan: "))) {
        const DialplanShape shape = dialplan_shape(m);
        return dialplan(m, shape.channel, shape.text);
    }
    // 4. "Processing <caller> <number>->... in context <name>".
    if (c == 'P' && m.size() > 10 && m.starts_with("Processing ") &&
        (m.find(" in context ") != npos || m.find("recursive conditions") != npos)) {
        return dialplan(m, {}, m.substr(11));
    }

    const Markers mk = scan_markers(m);
    // 5. A CHANNEL_DATA dump header.
    if (mk.channel_data) return {ChannelDataPayload{}};
    // 6. "variable_<name>: <value>".
    if (c == 'v' && m.starts_with(kVariablePrefix)) {
        if (auto shape = field_shape(m)) {
            return {VariablePayload{in(m, shape->name), in(m, shape->value), false}};
        }
    }
    // 7. A line announcing an SDP body.
    if (auto direction = sdp_direction(m, mk)) return {SdpMarkerPayload{*direction}};
    // 8. Channel or call state change.
    if (mk.state_change) return with_text(Category::StateChange, m, m);
    // 9. "SET <channel> [name]=[value]" and its siblings.
    if ((c == 'S' && m.starts_with("SET ")) || (c == 'E' && m.starts_with("EXPORT ")) ||
        (c == 'P' && m.starts_with("PUSH ")) || (c == 'U' && m.starts_with("UNSHIFT "))) {
        if (auto shape = assignment_shape(m)) return variable(m, *shape);
    }
    // 10. Codec negotiation.
    if (c == 'A' && m.starts_with("Audio Codec Compare "))
        return {CodecNegotiationPayload{MediaKind::Audio}};
    if (c == 'V' && m.starts_with("Video Codec Compare "))
        return {CodecNegotiationPayload{MediaKind::Video}};
    // 11. "CoreSession::setVariable(name, value)".
    if (c == 'C' && m.starts_with("CoreSession::setVariable(")) {
        return variable(m, set_variable_call_shape(m));
    }
    // 12. "UNSET name".
    if (c == 'U' && m.starts_with("UNSET ")) return variable(m, unset_shape(m));
    // 13. "set variable name=value".
    if (c == 's' && m.starts_with("set variable ")) {
        if (auto shape = set_variable_shape(m.substr(13))) return variable(m, *shape);
    }
    // 14. A dialplan transfer.
    if (c == 'T' && m.starts_with("Transfer ")) return dialplan(m, {}, m);
    // 15. "(<channel>) State <state>" or another parenthesised channel note.
    if (c == '(') {
        return with_text(
            m.find(") State ") != npos ? Category::StateChange : Category::ChannelLifecycle, m, m);
    }
    // 16. Sofia's own state notes.
    if (c == 'S' && m.starts_with("SOFIA ")) return with_text(Category::StateChange, m, m);
    // 17. Dialplan condition checks and actions.
    if ((c == 'c' && m.starts_with("checking condition")) ||
        (c == 'a' && m.starts_with("action("))) {
        return with_text(Category::ChannelLifecycle, m, m);
    }
    // 18. Event socket commands.
    if (c == 'E' && m.starts_with("Event Socket Command")) {
        return with_text(Category::EventSocket, m, m);
    }
    // 19. Media.
    if (kMediaPrefixes.any_prefix_of(m)) return with_text(Category::Media, m, m);
    // 20. Channel lifecycle.
    if (kLifecyclePrefixes.any_prefix_of(m) ||
        (c == 'A' && m.starts_with("Application ") && m.find("Requires media") != npos)) {
        return with_text(Category::ChannelLifecycle, m, m);
    }
    // 21. "<channel> <event>".
    if (c == 's' || c == 'l') {
        if (auto prefix = channel_prefix_shape(m)) return channel_event(m, *prefix);
    }
    // 22. "Name-With-Hyphen: value".
    if (auto shape = channel_field(m)) {
        return {ChannelFieldPayload{in(m, shape->name), in(m, shape->value)}};
    }
    // 23. Anything else.
    return {GeneralPayload{}};
}

}  // namespace tessly::core
