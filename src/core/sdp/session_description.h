#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessly::core {

// An RFC 4566 session description as text: `<type>=<value>` lines, session
// level first, then one media section per "m=" line. Every text is a view
// into the parsed input.

// a=<name> or a=<name>:<value>
struct SdpAttribute {
    std::string_view name;
    std::optional<std::string_view> value;
};

// m=<media> <port>[/<number of ports>] <proto> <fmt> ...
struct SdpMediaSection {
    std::string_view media;
    std::uint16_t port = 0;
    std::optional<std::uint16_t> port_count;
    std::string_view protocol;
    std::string_view formats;                     // the format list as written, blank separated
    std::optional<std::string_view> information;  // i=
    std::vector<std::string_view> connections;    // c=
    std::vector<std::string_view> bandwidths;     // b=
    std::optional<std::string_view> key;          // k=
    std::vector<SdpAttribute> attributes;         // a=, in order
};

struct SessionDescription {
    std::optional<std::string_view> origin;        // o=
    std::optional<std::string_view> session_name;  // s=
    std::optional<std::string_view> information;   // i=
    std::optional<std::string_view> connection;    // c=
    std::vector<std::string_view> bandwidths;      // b=
    std::vector<std::string_view> times;           // t=
    std::vector<SdpAttribute> attributes;          // a=, in order
    std::vector<SdpMediaSection> media;
};

struct SdpParseError {
    std::size_t line = 0;  // 1-based
    std::string message;
};

// Parses SDP text. Lines end in LF or CRLF; blank lines and trailing blanks
// are ignored (log excerpts carry both). Lines of unknown types (u=, e=, p=,
// z=, r=, ...) are accepted and skipped. Refused: a line that is not
// `<letter>=<value>`, a version other than 0, and an m= line without media,
// port, protocol and at least one format, or with a port that is not a
// number up to 65535. The session-level lines o=, s= and t= are not
// required: log excerpts of an SDP body do not always carry them.
struct SdpParseResult {
    std::optional<SessionDescription> description;
    SdpParseError error;  // meaningful only without a description
};
SdpParseResult parse_session_description(std::string_view text);

// The value of the last attribute with this name (exact, as RFC 4566 names
// are case-sensitive), or nothing; a flag attribute gives an empty value.
std::optional<std::string_view> find_sdp_attribute(const std::vector<SdpAttribute>& attributes,
                                                   std::string_view name);

}  // namespace tessly::core
