#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessly::core {

// A FreeSWITCH originate/bridge dial string, e.g.
//   {ignore_early_media=true}[leg_timeout=10]sofia/gateway/gw1/123,user/1000@pbx|loopback/9999
// - `{...}` at the start sets variables on every leg;
// - `|` separates failover groups, tried one after the other;
// - `,` separates the legs of a group, dialled at once;
// - `[...]` in front of a leg sets variables on that leg only;
// - inside `{...}` and `[...]` variables are `name=value` separated by `,`
//   (or by the character c after a leading `^^c`), values may be wrapped in
//   single quotes to hold separators, and `\` escapes the next character;
// - braces nest, so values such as ${cond(...)} or {a=${b}} stay whole.

struct DialVariable {
    std::string name;
    std::string value;
};

struct DialLeg {
    std::vector<DialVariable> variables;  // the leg's own [...] variables
    std::string endpoint;                 // e.g. sofia/gateway/gw1/123, escapes removed
};

struct DialGroup {
    std::vector<DialLeg> legs;  // never empty
};

struct DialString {
    std::vector<DialVariable> variables;  // the {...} variables for all legs
    std::vector<DialGroup> groups;        // may be empty: "{a=b}" alone
};

// Nothing when a bracket, brace or quote is left open. Empty legs (",,", a
// trailing "|") are skipped, and so are groups left without legs.
std::optional<DialString> parse_dial_string(std::string_view text);

// The leg's endpoint in FreeSWITCH's own form, without the leg's variables:
// for [leg_timeout=10]sofia/gateway/gw1/123 that is sofia/gateway/gw1/123.
std::string render_endpoint(const DialLeg& leg);

// The value of the first variable with this name (ASCII case ignored, as
// FreeSWITCH's variable lookup does), or nothing.
std::optional<std::string_view> find_dial_variable(std::span<const DialVariable> variables,
                                                   std::string_view name);

// A leg's effective value of a variable: its own [...] value, else the
// dial string's {...} value.
std::optional<std::string_view> leg_variable(const DialString& dial, const DialLeg& leg,
                                             std::string_view name);

// The parts of an endpoint text.
struct DialEndpoint {
    std::string_view technology;   // sofia, user, loopback, skinny, verto.rtc, error, ...
    std::string_view profile;      // sofia profile ("gateway" for gateways); empty otherwise
    std::string_view gateway;      // sofia/gateway/<gateway>/...; empty otherwise
    std::string_view destination;  // what is dialled: 123, 1000 (user/1000@d), 9999 (loopback)
    std::string_view domain;       // after the last "@" of user/ and sofia/ endpoints
};

// Splits an endpoint text (as render_endpoint gives it); views into it.
DialEndpoint describe_endpoint(std::string_view endpoint);

}  // namespace tessly::core
