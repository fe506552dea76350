#pragma once

#include <optional>
#include <string_view>

namespace tessly::core {

// A FreeSWITCH call's state as "Callstate Change" lines report it, in
// FreeSWITCH's own order (switch_channel_callstate_t).
enum class CallState {
    DOWN,
    DIALING,
    RINGING,
    EARLY,
    ACTIVE,
    HELD,
    RING_WAIT,
    HANGUP,
    UNHELD,
};

// The exact upper-case name, e.g. "RINGING"; anything else gives nothing.
std::optional<CallState> parse_call_state(std::string_view name);
std::string_view call_state_name(CallState state);

}  // namespace tessly::core
