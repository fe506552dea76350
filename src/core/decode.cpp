#include "core/decode.h"

#include <cstring>

#include "core/line.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessly::core {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

inline unsigned char byte_at(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// The shape of a sequence started by a lead byte: how many continuation bytes
// follow, and the allowed range of the first of them (the later ones are
// always 80..BF). `need` is 0 for bytes that cannot start a sequence.
struct Lead {
    unsigned need;
    unsigned char low;
    unsigned char high;
};

inline Lead lead_of(unsigned char c) {
    if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF};
    if (c == 0xE0) return {2, 0xA0, 0xBF};
    if (c == 0xED) return {2, 0x80, 0x9F};  // no UTF-16 surrogates
    if (c >= 0xE1 && c <= 0xEF) return {2, 0x80, 0xBF};
    if (c == 0xF0) return {3, 0x90, 0xBF};
    if (c == 0xF4) return {3, 0x80, 0x8F};  // nothing above U+10FFFF
    if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF};
    return {0, 0, 0};
}

// Length of the well-formed sequence at `i` (at least 1), or of the maximal
// ill-formed subpart there with `ok` false.
inline std::size_t sequence_at(std::string_view s, std::size_t i, bool& ok) {
    const Lead lead = lead_of(byte_at(s, i));
    if (lead.need == 0) {
        ok = false;
        return 1;
    }
    std::size_t j = i + 1;
    for (unsigned k = 0; k < lead.need; ++k, ++j) {
        const unsigned char low = k == 0 ? lead.low : 0x80;
        const unsigned char high = k == 0 ? lead.high : 0xBF;
        if (j >= s.size() || byte_at(s, j) < low || byte_at(s, j) > high) {
            ok = false;
            return j - i;
        }
    }
    ok = true;
    return j - i;
}

inline bool ascii_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ULL) == 0;
}

// Whether a record can end at `pos`: the end of the line, or a record glued on there.
bool record_may_end(std::string_view bytes, std::size_t pos) {
    return pos == bytes.size() || uuid_at(bytes, pos) || timestamp_at(bytes, pos);
}

// The replacing decoder, run from the first ill-formed byte on.
DecodedLine decode_slow(std::string_view bytes, std::size_t from, std::string& storage,
                        std::vector<Widening>* widenings) {
    storage.assign(bytes.data(), from);
    std::uint32_t ahead = 0;
    LineDecoding decoding{LineDecoding::Status::Truncated, 0};
    bool seen_cut = false;
    bool invalid = false;
    std::size_t i = from;
    while (i < bytes.size()) {
        const std::size_t valid = valid_utf8_prefix(bytes.substr(i));
        storage.append(bytes.data() + i, valid);
        i += valid;
        if (i >= bytes.size()) break;
        bool ok = false;
        const std::size_t n = sequence_at(bytes, i, ok);
        // A valid sequence is impossible here: the prefix scan stopped at i.
        storage.append(kReplacement);
        if (widenings && n < kReplacement.size()) {
            ahead += static_cast<std::uint32_t>(kReplacement.size() - n);
            widenings->push_back({static_cast<std::uint32_t>(storage.size()), ahead});
        }
        if (!invalid) {
            // A cut-short sequence is a lead byte followed only by fitting
            // continuation bytes, fewer than the lead asks for; it is a cut
            // of the write buffer where a record can end after it.
            const bool cut = lead_of(byte_at(bytes, i)).need > 0 && record_may_end(bytes, i + n);
            if (!cut) {
                invalid = true;
                decoding = {LineDecoding::Status::Invalid, i};
            } else if (!seen_cut) {
                seen_cut = true;
                decoding.offset = i;
            }
        }
        i += n;
    }
    return {storage, decoding};
}

// Skips the run of ASCII bytes at `i`, a block at a time; returns where the
// run may end (the first non-ASCII byte lies at or after it).
inline std::size_t skip_ascii(const char* p, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    while (i + 64 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) break;
        i += 64;
    }
    while (i + 16 <= n) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(a) != 0) break;
        i += 16;
    }
#endif
    while (i + 8 <= n && ascii_word(p + i)) i += 8;
    return i;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view bytes) {
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        i = skip_ascii(p, i, n);
        if (i >= n) break;
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        bool ok = false;
        const std::size_t len = sequence_at(bytes, i, ok);
        if (!ok) return i;
        i += len;
    }
    return n;
}

DecodedLine decode_line(std::string_view bytes, std::string& storage,
                        std::vector<Widening>* widenings) {
    if (widenings) widenings->clear();
    if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
    const std::size_t valid = valid_utf8_prefix(bytes);
    if (valid == bytes.size()) return {bytes, {}};
    return decode_slow(bytes, valid, storage, widenings);
}

}  // namespace tessly::core
