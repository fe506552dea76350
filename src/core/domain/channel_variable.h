#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessly::core {

// The FreeSWITCH channel variables this tool reads: caller and destination
// identity, the variables that name other legs (bridges, transfers, loopback
// pairs, originate), conference membership and the per-leg presence id.
// Enumerator names are the variable names as FreeSWITCH writes them.
enum class ChannelVariable {
    // Caller and destination.
    caller_id_name,
    caller_id_number,
    effective_caller_id_name,
    effective_caller_id_number,
    origination_caller_id_name,
    origination_caller_id_number,
    destination_number,
    // Originate, bridge and transfer: variables whose values name other legs.
    origination_uuid,
    originated_legs,
    originating_leg_uuid,
    bridge_uuid,
    signal_bond,
    signal_bridge,
    last_bridge_to,
    transfer_source,
    transfer_history,
    other_leg_true_id,
    api_result,
    // mod_loopback: the two halves of a loopback/ channel pair.
    loopback_leg,
    loopback_from_uuid,
    other_loopback_from_uuid,
    other_loopback_leg_uuid,
    loopback_bowout,
    loopback_bowout_other_uuid,
    // Conferences.
    conference_name,
    conference_uuid,
    conference_member_id,
    // Per-leg identity used in dial strings.
    presence_id,
};

// Looks a variable name up, ignoring ASCII case ("Caller_ID_Name" finds
// caller_id_name). A "variable_" prefix is not removed here.
std::optional<ChannelVariable> parse_channel_variable(std::string_view name);
std::string_view channel_variable_name(ChannelVariable variable);

// The mod_loopback variables (loopback_leg ... loopback_bowout_other_uuid).
bool is_loopback_variable(ChannelVariable variable);

// CHANNEL_DATA dumps and variable lines name a channel variable with this prefix
// ("variable_sip_from_user"); the dialplan and the API name it without.
inline constexpr std::string_view kVariablePrefix = "variable_";

// Removes FreeSWITCH's "variable_" prefix from a variable name, only when something follows
// it ("variable_" alone stays as it is).
std::string_view strip_variable_prefix(std::string_view name);

// "variable_" followed by `name`.
std::string with_variable_prefix(std::string_view name);

}  // namespace tessly::core
