#include "core/fields/span_kind.h"

#include <utility>

#include "core/domain/channel_variable.h"
#include "core/text/ascii.h"
#include "core/text/enum_names.h"

namespace tessly::core {

namespace {

constexpr auto kNames = enum_names<SpanKind>({
    {SpanKind::ChannelName, "channel-name"},
    {SpanKind::CallerIdName, "caller-id-name"},
    {SpanKind::CallerIdNumber, "caller-id-number"},
    {SpanKind::DestinationNumber, "destination-number"},
    {SpanKind::CallId, "call-id"},
    {SpanKind::IpAddr, "ip-addr"},
    {SpanKind::VariableValue, "variable-value"},
    {SpanKind::Uuid, "uuid"},
});

}  // namespace

std::string_view span_kind_name(SpanKind kind) {
    return kNames.name(kind);
}

int span_kind_rank(SpanKind kind) {
    switch (kind) {
        case SpanKind::ChannelName:
            return 0;
        case SpanKind::CallerIdName:
            return 1;
        case SpanKind::CallerIdNumber:
            return 2;
        case SpanKind::DestinationNumber:
            return 3;
        case SpanKind::CallId:
            return 4;
        case SpanKind::IpAddr:
            return 6;
        case SpanKind::VariableValue:
            return 7;
        case SpanKind::Uuid:
            return 8;
    }
    return 7;
}

// Only seven variables have kinds of their own, so the name is compared with
// those seven rather than looked up among every known variable (this runs for
// each dialplan condition and variable line --stats reads).
SpanKind variable_span_kind(std::string_view name) {
    name = strip_variable_prefix(name);
    constexpr std::pair<ChannelVariable, SpanKind> kOwnKinds[] = {
        {ChannelVariable::caller_id_name, SpanKind::CallerIdName},
        {ChannelVariable::effective_caller_id_name, SpanKind::CallerIdName},
        {ChannelVariable::origination_caller_id_name, SpanKind::CallerIdName},
        {ChannelVariable::caller_id_number, SpanKind::CallerIdNumber},
        {ChannelVariable::effective_caller_id_number, SpanKind::CallerIdNumber},
        {ChannelVariable::origination_caller_id_number, SpanKind::CallerIdNumber},
        {ChannelVariable::destination_number, SpanKind::DestinationNumber},
    };
    for (const auto& [variable, kind] : kOwnKinds) {
        if (ascii_iequals(channel_variable_name(variable), name)) return kind;
    }
    return SpanKind::VariableValue;
}

}  // namespace tessly::core
