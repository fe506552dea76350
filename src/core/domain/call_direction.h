#pragma once

#include <optional>
#include <string_view>

namespace tessly::core {

// Which way a leg was set up, as the Call-Direction field writes it.
enum class CallDirection {
    Inbound,
    Outbound,
};

// Exactly "inbound" or "outbound"; anything else gives nothing.
std::optional<CallDirection> parse_call_direction(std::string_view name);
std::string_view call_direction_name(CallDirection direction);

}  // namespace tessly::core
