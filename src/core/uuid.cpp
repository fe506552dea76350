#include "core/uuid.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/block_scan.h"

namespace tessly::core {

namespace {

// 1 for ASCII hex digits, 0 for every other byte.
constexpr auto kHex = [] {
    struct Table {
        bool hex[256] = {};
    } t;
    for (int c = '0'; c <= '9'; ++c) t.hex[c] = true;
    for (int c = 'a'; c <= 'f'; ++c) t.hex[c] = true;
    for (int c = 'A'; c <= 'F'; ++c) t.hex[c] = true;
    return t;
}();

inline bool hex_at(const char* p, std::size_t i) {
    return kHex.hex[static_cast<unsigned char>(p[i])];
}

#if defined(__SSE2__)
// Bit i set where byte i of the 16 is an ASCII hex digit. Signed compares
// reject bytes of 0x80 and above, which are negative.
inline unsigned hex_mask(__m128i v) {
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
}

inline unsigned dash_mask(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
}
#endif

}  // namespace

// Every line of a FreeSWITCH log is tested for a UUID at least once, so the
// 36 bytes are checked 16 at a time where the processor allows it.
bool uuid_shape_at(const char* p) {
#if defined(__SSE2__)
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    constexpr unsigned dashes_a = (1u << 8) | (1u << 13);                 // bytes 8 and 13
    constexpr unsigned dashes_b = (1u << (18 - 16)) | (1u << (23 - 16));  // bytes 18 and 23
    if ((dash_mask(a) & dashes_a) != dashes_a || (dash_mask(b) & dashes_b) != dashes_b)
        return false;
    if ((hex_mask(a) | dashes_a) != 0xFFFFu || (hex_mask(b) | dashes_b) != 0xFFFFu) return false;
    return hex_at(p, 32) && hex_at(p, 33) && hex_at(p, 34) && hex_at(p, 35);
#else
    if (p[8] != '-' || p[13] != '-' || p[18] != '-' || p[23] != '-') return false;
    for (std::size_t i = 0; i < kUuidLength; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) continue;
        if (!hex_at(p, i)) return false;
    }
    return true;
#endif
}

bool is_uuid(std::string_view text) {
    return text.size() == kUuidLength && uuid_shape_at(text.data());
}

#if defined(__SSE2__)
// The windows starting at `s` .. `s + 15` that have all four dashes: bit i for
// the window at s + i. The caller guarantees s + 39 readable bytes.
inline unsigned four_dash_windows(const char* s) {
    auto dashes_at = [s](std::size_t i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        return _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
    };
    const __m128i all = _mm_and_si128(_mm_and_si128(dashes_at(8), dashes_at(13)),
                                      _mm_and_si128(dashes_at(18), dashes_at(23)));
    return static_cast<unsigned>(_mm_movemask_epi8(all));
}
#endif

// The windows are tried in order, so the leftmost hit comes first. Only a
// window with its four dashes in place gets the full shape test: with SSE2
// sixteen windows are sorted out at once, otherwise the search jumps from
// dash to dash (a window starting at s has its first dash at s + 8).
void UuidRange::iterator::advance(std::size_t from) {
    const std::size_t size = text_.size();
    const char* data = text_.data();
    if (size < kUuidLength || from > size - kUuidLength) {
        done_ = true;
        return;
    }
    const std::size_t last = size - kUuidLength;  // the last window start
    std::size_t s = from;
#if defined(__SSE2__)
    auto first_hit = [&](std::size_t at, unsigned mask) {
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (uuid_shape_at(data + start)) {
                hit_ = UuidHit{text_.substr(start, kUuidLength), start};
                return true;
            }
        }
        return false;
    };
    if (last - s >= 15) {
        if (scan_blocks<16>(
                s, last + 1, [&](std::size_t at) { return four_dash_windows(data + at); },
                first_hit))
            return;
    } else {
        for (; s <= last; ++s) {
            if (data[s + 8] == '-' && data[s + 13] == '-' && data[s + 18] == '-' &&
                data[s + 23] == '-' && uuid_shape_at(data + s)) {
                hit_ = UuidHit{text_.substr(s, kUuidLength), s};
                return;
            }
        }
    }
#else
    std::size_t dash_from = s + 8;
    while (dash_from <= last + 8) {
        const void* found = std::memchr(data + dash_from, '-', last + 8 - dash_from + 1);
        if (found == nullptr) break;
        std::size_t dash = static_cast<const char*>(found) - data;
        std::size_t start = dash - 8;
        if (uuid_shape_at(data + start)) {
            hit_ = UuidHit{text_.substr(start, kUuidLength), start};
            return;
        }
        dash_from = dash + 1;
    }
#endif
    done_ = true;
}

}  // namespace tessly::core
