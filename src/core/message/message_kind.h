#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/message/category.h"
#include "core/message/media_types.h"
#include "core/text/text_range.h"

namespace tessly::core {

// Payloads of a classified message, one per category, in category order. The texts a payload
// names are ranges of the classified message: a classification is only read together with its
// message (a `LogEntry` holds both), and so costs no allocation for the millions of entries of
// a log.

// "EXECUTE [depth=0] sofia/internal/1000@10.0.0.1 set(foo=bar)"
struct ExecutePayload {
    TextRange channel;
    TextRange application;
    TextRange arguments;
    std::uint32_t depth = 0;
    bool operator==(const ExecutePayload&) const = default;
};

// "Dialplan: sofia/internal/1000 parsing [default->x] ...", "Processing ...", "Transfer ...".
struct DialplanPayload {
    TextRange channel;  // may be empty
    TextRange text;
    bool operator==(const DialplanPayload&) const = default;
};

struct ChannelDataPayload {
    bool operator==(const ChannelDataPayload&) const = default;
};

// A CHANNEL_DATA field line such as "Channel-State: [CS_EXECUTE]".
struct ChannelFieldPayload {
    TextRange name;
    TextRange value;
    bool operator==(const ChannelFieldPayload&) const = default;
};

// A channel variable. Variable lines name it with FreeSWITCH's "variable_" prefix; where it is
// set (SET, EXPORT, UNSET, "set variable", CoreSession::setVariable) it is named without, and
// `bare` is set. A setVariable call printed without a name has an empty name and is not bare.
struct VariablePayload {
    TextRange name;
    TextRange value;
    bool bare = false;
    bool operator==(const VariablePayload&) const = default;
};

// The variable's name with its "variable_" prefix, as CHANNEL_DATA dumps write it:
// "variable_foo" (empty for the nameless setVariable call).
std::string prefixed_variable_name(const VariablePayload& variable, std::string_view message);
// The variable's name without the prefix, as FreeSWITCH's API names it: "foo".
std::string_view variable_name(const VariablePayload& variable, std::string_view message);

struct SdpMarkerPayload {
    SdpDirection direction = SdpDirection::Unknown;
    bool operator==(const SdpMarkerPayload&) const = default;
};

struct StateChangePayload {
    TextRange text;
    bool operator==(const StateChangePayload&) const = default;
};

struct CodecNegotiationPayload {
    MediaKind media = MediaKind::Audio;
    bool operator==(const CodecNegotiationPayload&) const = default;
};

struct MediaPayload {
    TextRange text;
    bool operator==(const MediaPayload&) const = default;
};

struct ChannelLifecyclePayload {
    TextRange text;
    bool operator==(const ChannelLifecyclePayload&) const = default;
};

// "sofia/internal/1000@x receiving invite from ... call-id: abc"
struct SipInvitePayload {
    TextRange profile;
    std::optional<TextRange> call_id;
    bool sending = false;  // false: receiving
    bool operator==(const SipInvitePayload&) const = default;
};

struct EventSocketPayload {
    TextRange text;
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

    // The payload if it is of type T, else null. Not of a temporary, which would leave the
    // pointer dangling.
    template <typename T>
    const T* get() const& {
        return std::get_if<T>(&payload);
    }
    template <typename T>
    const T* get() const&& = delete;

    bool operator==(const MessageKind&) const = default;
};

inline Category category(const MessageKind& kind) {
    return kind.category();
}

// The short text the printer shows in brackets for `kind`, the classification of `message`:
// "execute(set)", "var(variable_x)", "sdp(remote)", "dtmf(rtp:5:100ms)", "general", ...
std::string display(const MessageKind& kind, std::string_view message);

}  // namespace tessly::core
