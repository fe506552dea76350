#include "core/session/attached_line_filter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tessly::core {
namespace {

std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The `n` bytes at `p` equal `word`: eight bytes at a time, the first eight compared first, so
// that the usual mismatch costs one comparison.
template <std::size_t N>
bool same_bytes(const char* p, const char (&word)[N]) {
    constexpr std::size_t n = N - 1;
    static_assert(n >= 4);
    if constexpr (n < 8) {
        std::uint32_t a, b, c, d;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, word, 4);
        std::memcpy(&c, p + n - 4, 4);
        std::memcpy(&d, word + n - 4, 4);
        return a == b && c == d;
    } else if constexpr (n <= 16) {
        return load8(p) == load8(word) && load8(p + n - 8) == load8(word + n - 8);
    } else {
        return load8(p) == load8(word) && load8(p + 8) == load8(word + 8) &&
               std::memcmp(p + 16, word + 16, n - 16) == 0;
    }
}

// `word` starting `offset` bytes before position `i` of `line`.
template <std::size_t N>
bool word_at(std::string_view line, std::size_t i, std::size_t offset, const char (&word)[N]) {
    constexpr std::size_t n = N - 1;
    return i >= offset && line.size() - (i - offset) >= n &&
           same_bytes(line.data() + i - offset, word);
}

// Each word is found through one byte of it (the anchor) or, for the words of dump fields and
// variables, through two adjacent bytes: the scan visits only the positions of anchors and
// compares the words anchored there.
inline bool word_anchored_at(std::string_view line, std::size_t i, bool fields_taken) {
    switch (line[i]) {
        case 'N':
            return word_at(line, i, 0, "New Channel ");
        case 'H':
            return word_at(line, i, 0, "Hangup ");
        case 'w':
            return word_at(line, i, 12, "has been answered");
        case 'E':
            return word_at(line, i, 0, "EXECUTE ") || word_at(line, i, 0, "Execute ");
        case '[':
            return word_at(line, i, 8, "parsing [");
        case '>':
            return word_at(line, i, 2, " -> ");
        case 'R':
            return word_at(line, i, 0, "Running State Change ");
        case 'P':
            return word_at(line, i, 0, "Processing ");
        default:
            break;
    }
    if (fields_taken) return false;
    switch (line[i]) {
        case 'l':  // "l-"
            return word_at(line, i, 6, "Channel-Name") || word_at(line, i, 6, "Channel-State") ||
                   word_at(line, i, 3, "Call-Direction");
        case 'r':  // "r-"
            return word_at(line, i, 5, "Caller-") || word_at(line, i, 4, "Other-Leg-Unique-ID");
        case 'e':  // "e_"
            return word_at(line, i, 9, "conference_");
        case '_':  // "_u"
            return word_at(line, i, 0, "_user");
        case 'd':  // "di"
            return word_at(line, i, 0, "direction");
        default:
            return false;
    }
}

constexpr char kAnchors[] = {'N', 'H', 'w', 'E', '[', '>', 'P', 'R'};
// The two-byte anchors of the words of dump fields and variables.
constexpr char kPairAnchors[][2] = {{'l', '-'}, {'r', '-'}, {'e', '_'}, {'_', 'u'}, {'d', 'i'}};

// Whether position `i` of the line holds an anchor.
bool anchor_at(std::string_view line, std::size_t i, bool fields_taken) {
    for (char a : kAnchors)
        if (line[i] == a) return true;
    if (!fields_taken && i + 1 < line.size())
        for (const auto& pair : kPairAnchors)
            if (line[i] == pair[0] && line[i + 1] == pair[1]) return true;
    return false;
}

// Whether a word sits at one of the anchors `mask` marks among the positions from `at`.
inline bool word_at_any(std::string_view line, std::size_t at, unsigned mask, bool fields_taken) {
    for (; mask != 0; mask &= mask - 1)
        if (word_anchored_at(line, at + static_cast<std::size_t>(__builtin_ctz(mask)),
                             fields_taken))
            return true;
    return false;
}

#if defined(__SSE2__)
// The positions of anchors among the 16 positions from `p`, as a bit mask. With pair anchors
// (`fields_taken` false), the byte after the last position is read too.
unsigned anchor_mask(const char* p, bool fields_taken) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    for (char a : kAnchors) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(a)));
    if (!fields_taken) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        for (const auto& pair : kPairAnchors)
            hit = _mm_or_si128(hit, _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(pair[0])),
                                                  _mm_cmpeq_epi8(next, _mm_set1_epi8(pair[1]))));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define TESSLY_ATTACHED_AVX2 1
// The same scan 32 positions at a time, on processors with AVX2 (most x86-64 servers since
// 2013). The build targets plain x86-64, so this part alone is compiled for AVX2 and is taken
// only when the processor has it, for lines of one block or more. Each such function carries the
// target attribute, which GCC and clang both honour.
#define TESSLY_AVX2 __attribute__((target("avx2")))

// Anchors are found by byte class, as Hyperscan's "shufti" does: two table lookups (by the
// low and by the high four bits of each byte) and an AND give eight class bits per byte. A
// class whose members are not a product of low and high nibbles lets a few other bytes through
// too ('7' with '>'), which the word check then refuses. The first byte's classes: the single
// anchors in four classes, and the first byte of each pair anchor; the second byte's classes
// say which pairs it completes, and always pass the single anchors.
struct NibbleTables {
    std::array<std::uint8_t, 16> low{}, high{};
};

constexpr NibbleTables nibble_tables(const std::array<std::string_view, 8>& members,
                                     std::uint8_t always) {
    NibbleTables t;
    for (std::size_t bit = 0; bit < 8; ++bit)
        for (char c : members[bit]) {
            const auto byte = static_cast<unsigned char>(c);
            t.low[byte & 0x0f] |= static_cast<std::uint8_t>(1u << bit);
            t.high[byte >> 4] |= static_cast<std::uint8_t>(1u << bit);
        }
    for (auto& v : t.low) v |= always;
    for (auto& v : t.high) v |= always;
    return t;
}

constexpr std::uint8_t kSingleClasses = 0x0f;
// First byte: "EHN", "PR[", ">", "w" (single anchors); "l", "r", "de", "_" (pairs).
constexpr NibbleTables kFirstByte = nibble_tables({"EHN", "PR[", ">", "w", "l", "r", "de", "_"}, 0);
// Second byte: "l-", "r-", "di"/"e_", "_u".
constexpr NibbleTables kSecondByte =
    nibble_tables({"", "", "", "", "-", "-", "i_", "u"}, kSingleClasses);

// The class bits the tables give a byte, and a check that they pass every anchor above: a
// single anchor in a single-anchor class, and each pair in a class its two bytes share.
constexpr std::uint8_t class_of(const NibbleTables& t, char c) {
    const auto byte = static_cast<unsigned char>(c);
    return t.low[byte & 0x0f] & t.high[byte >> 4];
}
constexpr bool tables_pass_every_anchor() {
    for (char a : kAnchors)
        if ((class_of(kFirstByte, a) & kSingleClasses) == 0) return false;
    for (const auto& pair : kPairAnchors)
        if ((class_of(kFirstByte, pair[0]) & class_of(kSecondByte, pair[1]) & ~kSingleClasses) == 0)
            return false;
    return true;
}
static_assert(tables_pass_every_anchor(), "the byte classes must pass every anchor");

TESSLY_AVX2 __m256i table(const std::array<std::uint8_t, 16>& t) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// The class bits of the 32 bytes at `p`.
TESSLY_AVX2 __m256i classes(const char* p, const NibbleTables& t) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i low = _mm256_and_si256(v, nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    return _mm256_and_si256(_mm256_shuffle_epi8(table(t.low), low),
                            _mm256_shuffle_epi8(table(t.high), high));
}

TESSLY_AVX2 unsigned anchor_mask32(const char* p, bool fields_taken) {
    __m256i hit = classes(p, kFirstByte);
    hit = fields_taken ? _mm256_and_si256(hit, _mm256_set1_epi8(kSingleClasses))
                       : _mm256_and_si256(hit, classes(p + 1, kSecondByte));
    const __m256i none = _mm256_cmpeq_epi8(hit, _mm256_setzero_si256());
    return ~static_cast<unsigned>(_mm256_movemask_epi8(none));
}

// As the 16-byte scan below: whole blocks, then one last block that ends at the line's end
// and overlaps the one before, then, with pair anchors, the last position alone. The line
// holds at least one block.
TESSLY_AVX2 bool wide_may_change(std::string_view line, bool fields_taken) {
    const std::size_t n = line.size();
    const std::size_t width = fields_taken ? 32 : 33;
    auto check = [&](std::size_t at, unsigned mask) {
        return word_at_any(line, at, mask, fields_taken);
    };
    std::size_t i = 0;
    for (; i + width <= n; i += 32)
        if (check(i, anchor_mask32(line.data() + i, fields_taken))) return true;
    const std::size_t at = n - width;
    const auto unseen = static_cast<unsigned>(~std::uint64_t{0} << (i - at));
    if (check(at, anchor_mask32(line.data() + at, fields_taken) & unseen)) return true;
    return !fields_taken && anchor_at(line, n - 1, false) && word_anchored_at(line, n - 1, false);
}
#undef TESSLY_AVX2

const bool kHasAvx2 = [] {
    __builtin_cpu_init();  // this may run before the constructor that would have done it
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace

namespace detail {
bool may_change_session(std::string_view line, bool fields_taken, bool wide) {
    const std::size_t n = line.size();
    std::size_t i = 0;
#if defined(TESSLY_ATTACHED_AVX2)
    if (wide && kHasAvx2 && n >= (fields_taken ? 32u : 33u))
        return wide_may_change(line, fields_taken);
#else
    (void)wide;
#endif
#if defined(__SSE2__)
    // A block reads 16 bytes, or 17 with pair anchors.
    const std::size_t width = fields_taken ? 16 : 17;
    if (n >= width) {
        auto check = [&](std::size_t at, unsigned mask) {
            return word_at_any(line, at, mask, fields_taken);
        };
        for (; i + width <= n; i += 16)
            if (check(i, anchor_mask(line.data() + i, fields_taken))) return true;
        // The last block ends at the line's end and overlaps the one before; its first
        // positions were already examined.
        const std::size_t at = n - width;
        if (check(at, anchor_mask(line.data() + at, fields_taken) & (0xffffu << (i - at))))
            return true;
        i = at + 16;  // without pair anchors this is the end; with them, one position is left
    }
#endif
    for (; i < n; ++i)
        if (anchor_at(line, i, fields_taken) && word_anchored_at(line, i, fields_taken))
            return true;
    return false;
}
}  // namespace detail

bool may_change_session(std::string_view line, bool fields_taken) {
    return detail::may_change_session(line, fields_taken, true);
}

}  // namespace tessly::core
