/*
 * Converts ChannelState values to and from their names through one enum_names table. Parsing and
 * naming read the same entries, so a name printed here parses back to the same state.
 */
#include "core/domain/channel_state.h"

#include "core/text/enum_names.h"

namespace tessly::core {

namespace {

// The names keep the CS_ prefix of the enumerators, so a bare state word such as "EXECUTE" has no
// entry.
constexpr auto kNames = enum_names<ChannelState>({
    {ChannelState::CS_NEW, "CS_NEW"},
    {ChannelState::CS_INIT, "CS_INIT"},
    {ChannelState::CS_ROUTING, "CS_ROUTING"},
    {ChannelState::CS_SOFT_EXECUTE, "CS_SOFT_EXECUTE"},
    {ChannelState::CS_EXECUTE, "CS_EXECUTE"},
    {ChannelState::CS_EXCHANGE_MEDIA, "CS_EXCHANGE_MEDIA"},
    {ChannelState::CS_PARK, "CS_PARK"},
    {ChannelState::CS_CONSUME_MEDIA, "CS_CONSUME_MEDIA"},
    {ChannelState::CS_HIBERNATE, "CS_HIBERNATE"},
    {ChannelState::CS_RESET, "CS_RESET"},
    {ChannelState::CS_HANGUP, "CS_HANGUP"},
    {ChannelState::CS_REPORTING, "CS_REPORTING"},
    {ChannelState::CS_DESTROY, "CS_DESTROY"},
    {ChannelState::CS_NONE, "CS_NONE"},
});

}  // namespace

std::optional<ChannelState> parse_channel_state(std::string_view name) {
    return kNames.parse(name);
}

std::string_view channel_state_name(ChannelState state) {
    return kNames.name(state);
}

}  // namespace tessly::core
