#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/message/category.h"
#include "core/message/media_types.h"
#include "core/message/message_kind.h"

namespace tessly::core {

// A classification whose texts are views into the classified message: what `classify` finds,
// before anything is copied. Only the fields of its category are meaningful. Fields that no
// category uses together share storage, which keeps the value small enough to return cheaply.
struct MessageView {
    MessageView() : channel(), application(), arguments() {}

    Category category = Category::General;
    // variable: the name was printed without its "variable_" prefix; the variable name is
    // "variable_" followed by `name`
    bool name_is_bare = false;
    bool sending = false;                            // sip-invite
    SdpDirection direction = SdpDirection::Unknown;  // sdp-marker
    MediaKind media = MediaKind::Audio;              // codec-negotiation
    DtmfSource dtmf_source = DtmfSource::Channel;    // dtmf
    char digit = '0';                                // dtmf
    std::uint32_t depth = 0;                         // execute
    std::optional<std::uint32_t> duration_ms;        // dtmf
    union {
        std::string_view channel;  // execute, dialplan
        std::string_view name;     // channel-field, variable
        std::string_view profile;  // sip-invite
    };
    union {
        std::string_view application;  // execute
        std::string_view value;        // channel-field, variable
    };
    union {
        std::string_view arguments;  // execute
        std::string_view text;       // dialplan, state-change, media, channel-lifecycle,
                                     // event-socket
    };
    std::optional<std::string_view> call_id;  // sip-invite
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
