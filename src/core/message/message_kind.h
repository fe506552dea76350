#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/message/category.h"
#include "core/message/media_types.h"

namespace tessly::core {

// Payloads of a classified message, one per category, in category order. All texts are owned.

// "EXECUTE [depth=0] sofia/internal/1000@10.0.0.1 set(foo=bar)"
struct ExecutePayload {
    std::string channel;
    std::string application;
    std::string arguments;
    std::uint32_t depth = 0;
    bool operator==(const ExecutePayload&) const = default;
};

// "Dialplan: sofia/internal/1000 parsing [default->x] ...", "Processing ...", "Transfer ...".
struct DialplanPayload {
    std::string channel;  // may be empty
    std::string text;
    bool operator==(const DialplanPayload&) const = default;
};

struct ChannelDataPayload {
    bool operator==(const ChannelDataPayload&) const = default;
};

// A CHANNEL_DATA field line such as "Channel-State: [CS_EXECUTE]".
struct ChannelFieldPayload {
    std::string name;
    std::string value;
    bool operator==(const ChannelFieldPayload&) const = default;
};

// A channel variable; the name carries the "variable_" prefix (or is empty for a
// CoreSession::setVariable call FreeSWITCH printed without a name).
struct VariablePayload {
    std::string name;
    std::string value;
    bool operator==(const VariablePayload&) const = default;
};

struct SdpMarkerPayload {
    SdpDirection direction = SdpDirection::Unknown;
    bool operator==(const SdpMarkerPayload&) const = default;
};

struct StateChangePayload {
    std::string text;
    bool operator==(const StateChangePayload&) const = default;
};

struct CodecNegotiationPayload {
    MediaKind media = MediaKind::Audio;
    bool operator==(const CodecNegotiationPayload&) const = default;
};

struct MediaPayload {
    std::string text;
    bool operator==(const MediaPayload&) const = default;
};

struct ChannelLifecyclePayload {
    std::string text;
    bool operator==(const ChannelLifecyclePayload&) const = default;
};

// "sofia/internal/1000@x receiving invite from ... call-id: abc"
struct SipInvitePayload {
    std::string profile;
    std::optional<std::string> call_id;
    bool sending = false;  // false: receiving
    bool operator==(const SipInvitePayload&) const = default;
};

struct EventSocketPayload {
    std::string text;
    bool operator==(const EventSocketPayload&) const = default;
};

struct DtmfPayload {
    DtmfSource source = DtmfSource::Channel;
    char digit = '0';
    std::optional<std::uint32_t> duration_ms;
    bool operator==(const DtmfPayload&) const = default;
};

struct GeneralPayload {
    bool operator==(const GeneralPayload&) const = default;
};
struct FileChangePayload {
    bool operator==(const FileChangePayload&) const = default;
};
struct DateChangePayload {
    bool operator==(const DateChangePayload&) const = default;
};

// The alternative index equals the `Category` code.
using MessagePayload =
    std::variant<ExecutePayload, DialplanPayload, ChannelDataPayload, ChannelFieldPayload,
                 VariablePayload, SdpMarkerPayload, StateChangePayload, CodecNegotiationPayload,
                 MediaPayload, ChannelLifecyclePayload, SipInvitePayload, EventSocketPayload,
                 DtmfPayload, GeneralPayload, FileChangePayload, DateChangePayload>;

static_assert(std::variant_size_v<MessagePayload> == kCategoryCount);

// A classified message: its category and what the classifier took out of the text.
struct MessageKind {
    MessagePayload payload = GeneralPayload{};

    Category category() const { return static_cast<Category>(payload.index()); }

    // The payload if it is of type T, else null.
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&payload);
    }

    bool operator==(const MessageKind&) const = default;
};

inline Category category(const MessageKind& kind) {
    return kind.category();
}

// The short text the printer shows in brackets: "execute(set)", "var(variable_x)",
// "sdp(remote)", "dtmf(rtp:5:100ms)", "general", ...
std::string display(const MessageKind& kind);

}  // namespace tessly::core
