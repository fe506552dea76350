#include "core/domain/call_direction.h"

namespace tessly::core {

std::optional<CallDirection> parse_call_direction(std::string_view name) {
    if (name == "inbound") return CallDirection::Inbound;
    if (name == "outbound") return CallDirection::Outbound;
    return std::nullopt;
}

std::string_view call_direction_name(CallDirection direction) {
    return direction == CallDirection::Inbound ? "inbound" : "outbound";
}

}  // namespace tessly::core
