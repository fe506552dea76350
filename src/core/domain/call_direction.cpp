/*
 * Converts CallDirection values to and from their lower-case names through one enum_names table
 * shared by both lookups.
 */
#include "core/domain/call_direction.h"

#include "core/text/enum_names.h"

namespace tessly::core {

namespace {

constexpr auto kNames = enum_names<CallDirection>({
    {CallDirection::Inbound, "inbound"},
    {CallDirection::Outbound, "outbound"},
});

}  // namespace

std::optional<CallDirection> parse_call_direction(std::string_view name) {
    return kNames.parse(name);
}

std::string_view call_direction_name(CallDirection direction) {
    return kNames.name(direction);
}

}  // namespace tessly::core
