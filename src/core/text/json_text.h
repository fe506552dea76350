#pragma once

#include <string>
#include <string_view>

namespace tessly::core {

// JSON string literals for any bytes. Log text is meant to be UTF-8 already (the sources put
// U+FFFD where a line was not), but file names and command-line values come as they are, so
// this never trusts its input:
//   - '"' and '\' are escaped, and so is every control character: the C0 range as \n, \t, \r,
//     \b, \f or \u00XX, DEL as \u007f and the C1 range (U+0080 to U+009F) as \u0080 to \u009f,
//     so that a JSON line shown on a terminal carries no escape sequence;
//   - each byte that does not start a well-formed UTF-8 character becomes U+FFFD;
//   - everything else passes unchanged.
// The result is valid JSON and valid UTF-8 whatever the input.

// Appends `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

// `text` as a JSON string, quotes included.
std::string json_string(std::string_view text);

}  // namespace tessly::core
