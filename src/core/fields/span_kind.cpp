/*
 * Maps each span kind to its display name and its sort rank, and picks the kind that the value of
 * a named channel variable gets. For a value outside the enumerators, both switches give the same
 * answer as VariableValue.
 */
#include "core/fields/span_kind.h"

#include <utility>

#include "core/domain/channel_variable.h"
#include "core/text/ascii.h"

namespace tessly::core {

std::string_view span_kind_name(SpanKind kind) {
    switch (kind) {
        case SpanKind::ChannelName:
            return "channel-name";
        case SpanKind::CallerIdName:
            return "caller-id-name";
        case SpanKind::CallerIdNumber:
            return "caller-id-number";
        case SpanKind::DestinationNumber:
            return "destination-number";
        case SpanKind::CallId:
            return "call-id";
        case SpanKind::IpAddr:
            return "ip-addr";
        case SpanKind::VariableValue:
            return "variable-value";
        case SpanKind::Uuid:
            return "uuid";
    }
    // Reached only for a value that no case names, such as an integer cast to SpanKind.
    return "variable-value";
}

// Among spans with equal start and end, the lower rank sorts first. So a channel name comes before
// a UUID over the same bytes.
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
    constexpr std::string_view kPrefix = "variable_";
    // The prefix is removed at most once: "variable_variable_x" is compared as "variable_x".
    if (name.size() > 8 && name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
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
        // The comparison ignores ASCII case, and the first match in table order decides the kind.
        if (ascii_iequals(channel_variable_name(variable), name)) return kind;
    }
    return SpanKind::VariableValue;
}

}  // namespace tessly::core
