#include "core/text/control_chars.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/block_scan.h"

namespace tessly::core {
namespace {

constexpr bool is_c0_or_del(unsigned char b) {
    return (b < 0x20 && b != '\t') || b == 0x7f;
}

// A C1 control is encoded as C2 followed by 80..9F.
constexpr bool is_c1_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

constexpr char kHex[] = "0123456789ABCDEF";

#if defined(__SSE2__)
// The positions among the sixteen bytes at `p` that may start a control character: C0 but TAB,
// DEL, and the C2 lead byte of a C1 control, as a bit mask.
unsigned candidates_at(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i c0 = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1f)), v);
    const __m128i hit =
        _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), c0),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x7f)),
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xc2)))));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

// Whether a position `mask` marks among those from `at` starts a control character. A C2 is
// followed by a printable character (U+00A0 to U+00BF: no-break space, degree, pound sign) far
// more often than by a C1 control.
bool control_among(std::string_view text, std::size_t at, unsigned mask) {
    for (; mask != 0; mask &= mask - 1) {
        const std::size_t i = at + static_cast<std::size_t>(__builtin_ctz(mask));
        if (is_c0_or_del(static_cast<unsigned char>(text[i])) || is_c1_at(text, i)) return true;
    }
    return false;
}
#endif

}  // namespace

bool has_control_chars(std::string_view text) {
    const std::size_t n = text.size();
#if defined(__SSE2__)
    // Sixteen bytes at a time: nearly every block of a log has no candidate at all.
    if (n >= 16) {
        return scan_blocks<16>(
            0, n, [&](std::size_t at) { return candidates_at(text.data() + at); },
            [&](std::size_t at, unsigned mask) { return control_among(text, at, mask); });
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b - 0x20u < 0x5fu) continue;  // printable ASCII
        if (is_c0_or_del(b) || is_c1_at(text, i)) return true;
    }
    return false;
}

void append_escaped(std::string& out, std::string_view text) {
    std::size_t done = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (is_c0_or_del(b)) {
            out.append(text.substr(done, i - done));
            out.push_back('^');
            out.push_back(b == 0x7f ? '?' : char(b + 0x40));
            done = i + 1;
        } else if (is_c1_at(text, i)) {
            const auto c = static_cast<unsigned char>(text[i + 1]);
            out.append(text.substr(done, i - done));
            out.append("<U+00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xf]);
            out.push_back('>');
            done = i + 2;
            ++i;
        }
    }
    out.append(text.substr(done));
}

std::string escape_control_chars(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

}  // namespace tessly::core
