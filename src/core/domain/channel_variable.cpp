/*
 * Maps a fixed set of channel variable names to ChannelVariable by position: an enumerator's
 * number is the index of its name in the table. Parsing returns the index of the first matching
 * entry and naming indexes straight back. strip_variable_prefix removes one leading "variable_"
 * before a name is looked up.
 */
#include "core/domain/channel_variable.h"

#include <array>
#include <cstddef>

#include "core/text/ascii.h"

namespace tessly::core {

namespace {

// Both casts below go by index, so this order must match the ChannelVariable enumerators entry for
// entry. A new name needs an enumerator at the same position.
constexpr std::array<std::string_view, 28> kNames = {
    "caller_id_name",
    "caller_id_number",
    "effective_caller_id_name",
    "effective_caller_id_number",
    "origination_caller_id_name",
    "origination_caller_id_number",
    "destination_number",
    "origination_uuid",
    "originated_legs",
    "originating_leg_uuid",
    "bridge_uuid",
    "signal_bond",
    "signal_bridge",
    "last_bridge_to",
    "transfer_source",
    "transfer_history",
    "other_leg_true_id",
    "api_result",
    "loopback_leg",
    "loopback_from_uuid",
    "other_loopback_from_uuid",
    "other_loopback_leg_uuid",
    "loopback_bowout",
    "loopback_bowout_other_uuid",
    "conference_name",
    "conference_uuid",
    "conference_member_id",
    "presence_id",
};

}  // namespace

std::optional<ChannelVariable> parse_channel_variable(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // A linear scan over the 28 entries that returns the first one ascii_iequals accepts.
        if (ascii_iequals(kNames[i], name)) return static_cast<ChannelVariable>(i);
    }
    return std::nullopt;
}

std::string_view channel_variable_name(ChannelVariable variable) {
    return kNames[static_cast<std::size_t>(variable)];
}

bool is_loopback_variable(ChannelVariable variable) {
    // A range test on the enumerators, so it covers every variable placed between these two, which
    // here are the six loopback entries.
    return variable >= ChannelVariable::loopback_leg &&
           variable <= ChannelVariable::loopback_bowout_other_uuid;
}

std::string_view strip_variable_prefix(std::string_view name) {
    constexpr std::string_view kPrefix = "variable_";
    // Requiring a longer name leaves a bare "variable_" as it is. Only one prefix is removed:
    // "variable_variable_x" gives "variable_x".
    if (name.size() > kPrefix.size() && name.starts_with(kPrefix))
        name.remove_prefix(kPrefix.size());
    return name;
}

}  // namespace tessly::core
