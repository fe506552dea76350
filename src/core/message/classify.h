#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/message/category.h"
#include "core/message/media_types.h"
#include "core/message/message_kind.h"

namespace tessly::core {

// A classification whose texts are views into the classified message: what `classify` finds,
// before anything is copied. Read it through the accessors of its category; the three text
// slots are shared between categories to keep the value small.
struct MessageView {
    Category category = Category::General;
    // variable: the name was printed without its "variable_" prefix
    bool name_is_bare = false;
    bool has_call_id = false;                        // sip-invite
    bool sending = false;                            // sip-invite
    SdpDirection direction = SdpDirection::Unknown;  // sdp-marker
    MediaKind media = MediaKind::Audio;              // codec-negotiation
    DtmfSource dtmf_source = DtmfSource::Channel;    // dtmf
    char digit = '0';                                // dtmf
    std::uint32_t depth = 0;                         // execute
    std::optional<std::uint32_t> duration_ms;        // dtmf
    std::string_view slot0;
    std::string_view slot1;
    std::string_view slot2;

    // execute, dialplan
    std::string_view channel() const { return slot0; }
    // execute
    std::string_view application() const { return slot1; }
    std::string_view arguments() const { return slot2; }
    // channel-field, variable (see `name_is_bare`)
    std::string_view name() const { return slot1; }
    std::string_view value() const { return slot2; }
    // dialplan, state-change, media, channel-lifecycle, event-socket
    std::string_view text() const { return slot2; }
    // sip-invite
    std::string_view profile() const { return slot0; }
    std::optional<std::string_view> call_id() const {
        return has_call_id ? std::optional(slot1) : std::nullopt;
    }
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
