#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/message/media_types.h"

namespace tessly::core {

// The fixed textual shapes of FreeSWITCH messages, taken apart into views of the text. Each
// shape either finds its pieces or yields nothing; none of them fails otherwise.

// "EXECUTE [depth=N] <channel> <application>(<arguments>)". Always a result: missing pieces
// are empty and an unreadable depth is 0.
struct ExecuteShape {
    std::string_view channel;
    std::string_view application;
    std::string_view arguments;
    std::uint32_t depth = 0;
};
ExecuteShape execute_shape(std::string_view message);

// "Dialplan: <channel> <text>" or "Chatplan: ...".
struct DialplanShape {
    std::string_view channel;
    std::string_view text;
};
DialplanShape dialplan_shape(std::string_view message);

// The position of the first ": " in `text`, or npos.
std::size_t find_colon_blank(std::string_view text);

// "<name>: <value>" from `start`, with one "[" ... "]" pair around the value removed.
struct FieldShape {
    std::string_view name;
    std::string_view value;
};
std::optional<FieldShape> field_shape(std::string_view text, std::size_t start = 0);

// A variable assignment as FreeSWITCH logs it. `name` is the bare variable name; the channel
// variable it names is "variable_" followed by it (see `variable_name`), except when `named`
// is false (a setVariable call printed without a name: the variable name is empty).
struct VariableShape {
    std::string_view name;
    std::string_view value;
    bool named = true;
    std::optional<std::string_view> channel;  // only `assignment_shape` finds one

    std::string variable_name() const;
};

// "... [name]=[value] ..." as in "SET sofia/internal/1000@x [name]=[value]".
std::optional<VariableShape> assignment_shape(std::string_view text);
// "CoreSession::setVariable(name, value)". Always a result.
VariableShape set_variable_call_shape(std::string_view message);
// "UNSET name" or "UNSET [name]"; the value is empty.
VariableShape unset_shape(std::string_view message);
// "name=value", the text after "set variable ".
std::optional<VariableShape> set_variable_shape(std::string_view rest);

// "sofia/<profile>/<user>[...] <rest>" or "loopback/...": the channel name ends at the first
// blank outside square brackets.
struct ChannelPrefixShape {
    std::string_view channel;
    std::string_view rest;
};
std::optional<ChannelPrefixShape> channel_prefix_shape(std::string_view message);

// "<channel> receiving invite from ... call-id: <id>" or "... sending invite ...".
struct SipInviteShape {
    std::string_view profile;
    std::optional<std::string_view> call_id;
    bool sending = false;
};
SipInviteShape sip_invite_shape(std::string_view channel, std::string_view rest);

// "RECV DTMF 5:100", "RTP RECV DTMF 5:100" or "INFO DTMF(5)".
struct DtmfShape {
    DtmfSource source = DtmfSource::Channel;
    char digit = '0';
    std::optional<std::uint32_t> duration_ms;
};
std::optional<DtmfShape> dtmf_shape(std::string_view message);

// "New Channel <name> [<uuid>]": FreeSWITCH's first line about a channel. The name runs to the
// last " ["; a message without one, or with an empty name, gives nothing.
inline constexpr std::string_view kNewChannel = "New Channel ";
std::optional<std::string_view> new_channel_shape(std::string_view message);
// "Hangup <name> [<state>] [<cause>]": the name runs to the first " [".
std::optional<std::string_view> hangup_shape(std::string_view message);

// "Regex (PASS) [rule] destination_number(1001) =~ /^1001$/ break=on-false": the tested field
// name and the value it had.
struct RegexConditionShape {
    std::string_view field;
    std::string_view value;
};
std::optional<RegexConditionShape> regex_condition_shape(std::string_view text);

}  // namespace tessly::core
