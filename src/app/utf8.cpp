/*
 * Checks a string for well-formed UTF-8 one sequence at a time, taking each sequence's length from
 * its lead byte and then checking the bytes that follow it.
 */
#include "app/utf8.h"

namespace tessly::app {

bool is_valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Bytes 80..C1 and F5..FF get 0 and fail: stray continuation bytes, the overlong two-byte
        // leads C0 and C1, and leads past U+10FFFF.
        const std::size_t n = (b >= 0xC2 && b <= 0xDF)   ? 2
                              : (b >= 0xE0 && b <= 0xEF) ? 3
                              : (b >= 0xF0 && b <= 0xF4) ? 4
                                                         : 0;
        // Checking the length first means a sequence cut at the end fails here, and s[i + 1] below
        // is always in range because n is at least 2.
        if (n == 0 || i + n > s.size()) return false;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F) ||
            (b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F))
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace tessly::app
