/*
 * Converts CallState values to and from their upper-case names through one enum_names table read
 * by both the parser and the name lookup.
 */
#include "core/domain/call_state.h"

#include "core/text/enum_names.h"

namespace tessly::core {

namespace {

// Each name is spelled exactly like its enumerator.
constexpr auto kNames = enum_names<CallState>({
    {CallState::DOWN, "DOWN"},
    {CallState::DIALING, "DIALING"},
    {CallState::RINGING, "RINGING"},
    {CallState::EARLY, "EARLY"},
    {CallState::ACTIVE, "ACTIVE"},
    {CallState::HELD, "HELD"},
    {CallState::RING_WAIT, "RING_WAIT"},
    {CallState::HANGUP, "HANGUP"},
    {CallState::UNHELD, "UNHELD"},
});

}  // namespace

std::optional<CallState> parse_call_state(std::string_view name) {
    return kNames.parse(name);
}

std::string_view call_state_name(CallState state) {
    return kNames.name(state);
}

}  // namespace tessly::core
