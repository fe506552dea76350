#include "core/domain/channel_state.h"

#include <array>
#include <cstddef>

namespace tessly::core {

namespace {

constexpr std::array<std::string_view, 14> kNames = {
    "CS_NEW",       "CS_INIT",           "CS_ROUTING", "CS_SOFT_EXECUTE",
    "CS_EXECUTE",   "CS_EXCHANGE_MEDIA", "CS_PARK",    "CS_CONSUME_MEDIA",
    "CS_HIBERNATE", "CS_RESET",          "CS_HANGUP",  "CS_REPORTING",
    "CS_DESTROY",   "CS_NONE",
};

}  // namespace

std::optional<ChannelState> parse_channel_state(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return static_cast<ChannelState>(i);
    }
    return std::nullopt;
}

std::string_view channel_state_name(ChannelState state) {
    return kNames[static_cast<std::size_t>(state)];
}

}  // namespace tessly::core
