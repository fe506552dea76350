#pragma once

#include <optional>
#include <string_view>

namespace tessly::core {

// A FreeSWITCH channel's state machine position, in FreeSWITCH's own order
// (switch_channel_state_t). The names are printed exactly as FreeSWITCH logs them.
enum class ChannelState {
    CS_NEW,
    CS_INIT,
    CS_ROUTING,
    CS_SOFT_EXECUTE,
    CS_EXECUTE,
    CS_EXCHANGE_MEDIA,
    CS_PARK,
    CS_CONSUME_MEDIA,
    CS_HIBERNATE,
    CS_RESET,
    CS_HANGUP,
    CS_REPORTING,
    CS_DESTROY,
    CS_NONE,
};

// The exact upper-case name, e.g. "CS_EXECUTE"; anything else gives nothing.
std::optional<ChannelState> parse_channel_state(std::string_view name);
std::string_view channel_state_name(ChannelState state);

}  // namespace tessly::core
