#include "core/domain/call_state.h"

#include <array>
#include <cstddef>

namespace tessly::core {

namespace {

constexpr std::array<std::string_view, 9> kNames = {
    "DOWN", "DIALING", "RINGING", "EARLY", "ACTIVE", "HELD", "RING_WAIT", "HANGUP", "UNHELD",
};

}  // namespace

std::optional<CallState> parse_call_state(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<CallState>(i);
    }
    return std::nullopt;
}

std::string_view call_state_name(CallState state) {
    return kNames[static_cast<std::size_t>(state)];
}

}  // namespace tessly::core
