#pragma once

#include <cstdint>
#include <string_view>

namespace tessly::core {

// The kinds of call data found in log text. The names are what --stats shows.
enum class SpanKind : std::uint8_t {
    ChannelName,
    CallerIdName,
    CallerIdNumber,
    DestinationNumber,
    CallId,
    IpAddr,
    VariableValue,
    Uuid,
};

// "channel-name", "caller-id-name", ... "uuid".
std::string_view span_kind_name(SpanKind kind);

// Order among spans over the same bytes: channel-name 0 ... call-id 4,
// ip-addr 6, variable-value 7, uuid 8.
int span_kind_rank(SpanKind kind);

// The kind of data a channel variable holds, by its name ("variable_" prefix
// allowed, ASCII case ignored): the caller-id and destination variables have
// their own kinds, every other variable is VariableValue.
SpanKind variable_span_kind(std::string_view name);

}  // namespace tessly::core
