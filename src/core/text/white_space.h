#pragma once

#include <cstddef>
#include <string_view>

namespace tessly::core {

// Unicode white space (the White_Space property) in UTF-8 text: ASCII tab to carriage return
// and blank, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
// A line of nothing else is blank; FreeSWITCH pads some lines with it.

// Length of the white-space character at the start of `s`, or 0.
inline std::size_t leading_white_space(std::string_view s) {
    if (s.empty()) return 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (s.size() < 3) return 0;
    if (c == 0xE1) return (b(1) == 0x9A && b(2) == 0x80) ? 3 : 0;
    if (c == 0xE2) {
        if (b(1) == 0x80) {
            const unsigned char t = b(2);
            return (t <= 0x8A && t >= 0x80) || t == 0xA8 || t == 0xA9 || t == 0xAF ? 3 : 0;
        }
        return (b(1) == 0x81 && b(2) == 0x9F) ? 3 : 0;
    }
    if (c == 0xE3) return (b(1) == 0x80 && b(2) == 0x80) ? 3 : 0;
    return 0;
}

// Length of the white-space character at the end of `s`, or 0.
inline std::size_t trailing_white_space(std::string_view s) {
    const std::size_t n = s.size();
    for (std::size_t k = 1; k <= 3 && k <= n; ++k) {
        if (leading_white_space(s.substr(n - k)) == k) return k;
    }
    return 0;
}

// Whether `s` holds nothing but white space (an empty text does).
inline bool is_white_space(std::string_view s) {
    while (!s.empty()) {
        const std::size_t n = leading_white_space(s);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

// `s` without white space at either end.
inline std::string_view trim_white_space(std::string_view s) {
    while (std::size_t k = leading_white_space(s)) s.remove_prefix(k);
    while (std::size_t k = trailing_white_space(s)) s.remove_suffix(k);
    return s;
}

}  // namespace tessly::core
