#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/message/category.h"
#include "core/message/media_types.h"
#include "core/message/message_kind.h"

namespace tessly::core {

// A classification whose texts are views into the classified message: what `classify` finds,
// before anything is copied. Only the fields of its category are set.
struct MessageView {
    Category category = Category::General;
    std::string_view channel;      // execute, dialplan
    std::string_view application;  // execute
    std::string_view arguments;    // execute
    std::uint32_t depth = 0;       // execute
    std::string_view text;         // dialplan, state-change, media, channel-lifecycle, event-socket
    // channel-field, variable. For a variable whose name FreeSWITCH printed bare,
    // `name_is_bare` is set and the variable name is "variable_" followed by `name`.
    std::string_view name;
    std::string_view value;
    bool name_is_bare = false;
    SdpDirection direction = SdpDirection::Unknown;  // sdp-marker
    MediaKind media = MediaKind::Audio;              // codec-negotiation
    std::string_view profile;                        // sip-invite
    std::optional<std::string_view> call_id;         // sip-invite
    bool sending = false;                            // sip-invite
    DtmfSource dtmf_source = DtmfSource::Channel;    // dtmf
    char digit = '0';                                // dtmf
    std::optional<std::uint32_t> duration_ms;        // dtmf
};

// Sorts a FreeSWITCH message text into its category by FreeSWITCH's own wording. Total: a text
// that matches nothing is general. Allocates nothing.
MessageView classify_view(std::string_view message);

// The owned form of a classification.
MessageKind to_message_kind(const MessageView& view);

// `classify_view` with the payload copied out of the text.
inline MessageKind classify(std::string_view message) {
    return to_message_kind(classify_view(message));
}

}  // namespace tessly::core
