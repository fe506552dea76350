#include "core/domain/channel_variable.h"

#include "core/text/enum_names.h"

namespace tessly::core {

namespace {

constexpr auto kNames = enum_names<ChannelVariable>({
    {ChannelVariable::caller_id_name, "caller_id_name"},
    {ChannelVariable::caller_id_number, "caller_id_number"},
    {ChannelVariable::effective_caller_id_name, "effective_caller_id_name"},
    {ChannelVariable::effective_caller_id_number, "effective_caller_id_number"},
    {ChannelVariable::origination_caller_id_name, "origination_caller_id_name"},
    {ChannelVariable::origination_caller_id_number, "origination_caller_id_number"},
    {ChannelVariable::destination_number, "destination_number"},
    {ChannelVariable::origination_uuid, "origination_uuid"},
    {ChannelVariable::originated_legs, "originated_legs"},
    {ChannelVariable::originating_leg_uuid, "originating_leg_uuid"},
    {ChannelVariable::bridge_uuid, "bridge_uuid"},
    {ChannelVariable::signal_bond, "signal_bond"},
    {ChannelVariable::signal_bridge, "signal_bridge"},
    {ChannelVariable::last_bridge_to, "last_bridge_to"},
    {ChannelVariable::transfer_source, "transfer_source"},
    {ChannelVariable::transfer_history, "transfer_history"},
    {ChannelVariable::other_leg_true_id, "other_leg_true_id"},
    {ChannelVariable::api_result, "api_result"},
    {ChannelVariable::loopback_leg, "loopback_leg"},
    {ChannelVariable::loopback_from_uuid, "loopback_from_uuid"},
    {ChannelVariable::other_loopback_from_uuid, "other_loopback_from_uuid"},
    {ChannelVariable::other_loopback_leg_uuid, "other_loopback_leg_uuid"},
    {ChannelVariable::loopback_bowout, "loopback_bowout"},
    {ChannelVariable::loopback_bowout_other_uuid, "loopback_bowout_other_uuid"},
    {ChannelVariable::conference_name, "conference_name"},
    {ChannelVariable::conference_uuid, "conference_uuid"},
    {ChannelVariable::conference_member_id, "conference_member_id"},
    {ChannelVariable::presence_id, "presence_id"},
});

}  // namespace

std::optional<ChannelVariable> parse_channel_variable(std::string_view name) {
    return kNames.parse_ignoring_case(name);
}

std::string_view channel_variable_name(ChannelVariable variable) {
    return kNames.name(variable);
}

bool is_loopback_variable(ChannelVariable variable) {
    return variable >= ChannelVariable::loopback_leg &&
           variable <= ChannelVariable::loopback_bowout_other_uuid;
}

std::string_view strip_variable_prefix(std::string_view name) {
    if (name.size() > kVariablePrefix.size() && name.starts_with(kVariablePrefix))
        name.remove_prefix(kVariablePrefix.size());
    return name;
}

std::string with_variable_prefix(std::string_view name) {
    std::string out;
    out.reserve(kVariablePrefix.size() + name.size());
    out.append(kVariablePrefix).append(name);
    return out;
}

}  // namespace tessly::core
