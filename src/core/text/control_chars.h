#pragma once

#include <string>
#include <string_view>

namespace tessly::core {

// Log text is partly written by remote parties (caller names, SIP headers, user agents) and file
// names are just as foreign, so neither may reach a terminal raw: an ESC sequence in a caller name
// could clear the screen, retitle the window or set the clipboard. Everything shown from a log or
// the file system goes through these helpers, which make control characters visible:
//   - C0 controls other than TAB in caret notation (ESC as "^[", NUL as "^@", CR as "^M");
//   - DEL as "^?";
//   - C1 controls (U+0080 to U+009F, the UTF-8 pairs C2 80 to C2 9F) as "<U+009B>".
// Everything else, TAB and well-formed or ill-formed multi-byte text included, passes unchanged.

// True when `text` holds a character that the escaping changes. Cheap enough for every line.
bool has_control_chars(std::string_view text);

// Appends `text` to `out` with its control characters made visible.
void append_escaped(std::string& out, std::string_view text);

// `text` with its control characters made visible.
std::string escape_control_chars(std::string_view text);

}  // namespace tessly::core
