#include "core/text/byte_count.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessly::core {

std::uint64_t count_byte(std::string_view text, char byte) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t total = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each byte lane counts its matches (a compare gives -1, subtracted) for at most 255 blocks
    // before it could wrap; the sum of absolute differences against zero then adds the 16
    // lanes up into two 64-bit halves.
    const __m128i wanted = _mm_set1_epi8(byte);
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        const std::size_t stop = i + 16 * std::min<std::size_t>(255, (n - i) / 16);
        __m128i lanes = zero;
        for (; i < stop; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, wanted));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        total += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    total += static_cast<std::uint64_t>(std::count(p + i, p + n, byte));
    return total;
}

}  // namespace tessly::core
