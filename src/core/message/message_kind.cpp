/*
 * Builds the short bracketed label for a classified message and the two spellings of a variable's
 * name. Payloads hold ranges rather than text, so each function reads its pieces out of `message`,
 * which must be the very text the kind was classified from. `display` visits the payload and picks
 * a label per alternative at compile time; alternatives that carry no readable text fall back to
 * their category's name.
 */
#include "core/message/message_kind.h"

#include <type_traits>

#include "core/domain/channel_variable.h"

namespace tessly::core {

namespace {

// Reserving head, inner and the two parentheses lets the whole label be built with one allocation:
// "execute" and "set" give "execute(set)".
std::string wrap(std::string_view head, std::string_view inner) {
    std::string out;
    out.reserve(head.size() + inner.size() + 2);
    out.append(head).append("(").append(inner).append(")");
    return out;
}

std::string display_dtmf(const DtmfPayload& p) {
    std::string inner(dtmf_source_name(p.source));
    inner.push_back(':');
    inner.push_back(p.digit);
    // The duration appears only when the payload has one: digit '5' from RTP with 100 gives
    // "dtmf(rtp:5:100ms)", and with no duration the label is "dtmf(sip-info:5)".
    if (p.duration_ms) inner.append(":").append(std::to_string(*p.duration_ms)).append("ms");
    return wrap("dtmf", inner);
}

}  // namespace

std::string prefixed_variable_name(const VariablePayload& variable, std::string_view message) {
    const std::string_view name = variable.name.of(message);
    // Bare names were written without "variable_", so the prefix is added; names from variable
    // lines already carry it and are copied as they are.
    return variable.bare ? with_variable_prefix(name) : std::string(name);
}

std::string_view variable_name(const VariablePayload& variable, std::string_view message) {
    const std::string_view name = variable.name.of(message);
    // The reverse of `prefixed_variable_name`: a bare name is already unprefixed, while any other
    // name has its prefix removed.
    return variable.bare ? name : strip_variable_prefix(name);
}

std::string display(const MessageKind& kind, std::string_view message) {
    return std::visit(
        [&](const auto& p) -> std::string {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, ExecutePayload>) {
                return wrap("execute", p.application.of(message));
            } else if constexpr (std::is_same_v<T, ChannelFieldPayload>) {
                return wrap("field", p.name.of(message));
            } else if constexpr (std::is_same_v<T, VariablePayload>) {
                return wrap("var", prefixed_variable_name(p, message));
            } else if constexpr (std::is_same_v<T, SdpMarkerPayload>) {
                return wrap("sdp", sdp_direction_name(p.direction));
            } else if constexpr (std::is_same_v<T, CodecNegotiationPayload>) {
                return wrap("codec-negotiation", media_kind_name(p.media));
            } else if constexpr (std::is_same_v<T, DtmfPayload>) {
                return display_dtmf(p);
            } else {
                // Every remaining alternative, such as GeneralPayload or DialplanPayload, shows
                // only its category name, e.g. "general".
                return std::string(category_name(kind.category()));
            }
        },
        kind.payload);
}

}  // namespace tessly::core
