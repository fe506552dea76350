#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessly::core {

// ASCII-only helpers: FreeSWITCH names and SDP tokens are ASCII, and every
// case-insensitive comparison in this program folds ASCII letters only.

constexpr bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// `text` with its ASCII letters in lower case.
inline std::string to_ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

constexpr bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

constexpr std::string_view trim_ascii_left(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
    return s;
}

constexpr std::string_view trim_ascii_right(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
    return s;
}

constexpr std::string_view trim_ascii(std::string_view s) {
    return trim_ascii_right(trim_ascii_left(s));
}

constexpr bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace tessly::core
