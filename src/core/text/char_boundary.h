#pragma once

#include <cstddef>
#include <string_view>

namespace tessly::core {

// Slicing UTF-8 text at a fixed byte offset can split a character and make invalid text out of
// valid: these move the offset to where a character starts. Continuation bytes of a UTF-8
// sequence are 10xxxxxx; any other byte starts a character (or is a stray byte on its own).

inline bool starts_char(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

// The last character start at or before `pos` (0 if none), or the size for a `pos` at or past
// the end.
inline std::size_t char_start_at_or_before(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    while (pos > 0 && !starts_char(static_cast<unsigned char>(text[pos]))) --pos;
    return pos;
}

// The first character start at or after `pos`, or the size if none.
inline std::size_t char_start_at_or_after(std::string_view text, std::size_t pos) {
    while (pos < text.size() && !starts_char(static_cast<unsigned char>(text[pos]))) ++pos;
    return pos < text.size() ? pos : text.size();
}

// The first `max_bytes` bytes of UTF-8 text, cut back to the start of a character so that no
// character is split.
inline std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
    return text.substr(0, char_start_at_or_before(text, max_bytes));
}

// The text from byte `pos` on, moved forward to the start of a character.
inline std::string_view from_char_boundary(std::string_view text, std::size_t pos) {
    return text.substr(char_start_at_or_after(text, pos));
}

}  // namespace tessly::core
