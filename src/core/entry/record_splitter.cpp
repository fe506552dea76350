#include "core/entry/record_splitter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/entry/entry_warning.h"
#include "core/text/ascii.h"

namespace tessly::core {

namespace {

constexpr std::uint64_t kCut = kLogWriteBuffer - 1;  // bytes of a record before the cut
constexpr std::size_t kUuidAndBlank = 37;
constexpr std::size_t kTimestampAndBlank = 27;
constexpr auto npos = std::string_view::npos;

// The first of `count` positions from `p` where p[i] and p[i + 3] are both "-"; `count` when
// there is none. Reads up to p[count + 2].
std::size_t find_dash_pair(const char* p, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Messages are full of UUIDs, whose dashes are never three apart: looking for both dashes
    // at once, sixteen positions a step, passes over them without stopping.
    const __m128i dash = _mm_set1_epi8('-');
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 3));
        const int mask =
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, dash), _mm_cmpeq_epi8(b, dash)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < count; ++i)
        if (p[i] == '-' && p[i + 3] == '-') return i;
    return count;
}

// The first position at or after `from` where a timestamp could start: every timestamp has
// "-" four and seven bytes in, so the search jumps from one such pair of dashes to the next.
std::size_t next_timestamp_candidate(std::string_view line, std::size_t from) {
    constexpr std::size_t kTimestampProbe = 31;  // bytes `timestamp_at` needs
    while (from + kTimestampProbe <= line.size()) {
        const std::size_t span = line.size() - kTimestampProbe + 1 - from;  // positions to try
        const std::size_t found = find_dash_pair(line.data() + from + 4, span);
        if (found == span) return npos;
        const std::size_t at = from + found;
        if (is_ascii_digit(line[at])) return at;
        from = at + 1;
    }
    return npos;
}

}  // namespace

const std::vector<RecordPiece>& RecordSplitter::split(std::string_view line, std::uint64_t raw,
                                                      LineKind kind, RawOffsets offsets) {
    pieces_.clear();
    const std::size_t t = line.size();
    const std::uint64_t raw_t = offsets.raw_of(t);

    // Record start: a UUID-prefixed record begins; its timestamp may follow (glued records are
    // searched after it).
    std::size_t w = 0;
    if (kind == LineKind::Full || kind == LineKind::UuidPrefixed) {  // uuid_at(line, 0)
        open_ = true;
        carried_ = 0;
        w = t > kUuidAndBlank && is_ascii_digit(line[kUuidAndBlank]) ? 64 : kUuidAndBlank;
    } else {
        const bool year = kind == LineKind::Timestamped;  // year_at(line, 0)
        if (t == 0 || year) open_ = false;
        w = year ? kTimestampAndBlank : 0;
    }

    // Whether the write buffer will cut the record in progress on this line, and the offsets
    // in `line` where the next record may then begin: `c` to `c_last`.
    bool cut_expected = false;
    std::size_t c = 0;
    std::size_t c_last = 0;
    auto expect_cut = [&](std::uint64_t raw_at) {
        cut_expected = raw_at <= raw_t;
        c = offsets.decoded_of(raw_at);
        c_last = offsets.decoded_of(raw_at + 2);
    };
    if (open_ && carried_ < kLogWriteBuffer) expect_cut(kCut - carried_);

    std::size_t last = 0;
    auto split_at = [&](std::size_t at, bool truncated) {
        pieces_.push_back({line.substr(last, at - last), truncated});
        last = at;
    };

    std::size_t n = 0;
    std::size_t candidate = next_timestamp_candidate(line, w);
    while (n <= t) {
        // Jump to the next position where a rule can apply: the cut window or a possible
        // timestamp.
        if (candidate != npos && candidate < n) {
            candidate = next_timestamp_candidate(line, std::max(n, w));
        }
        std::size_t next = candidate;
        if (cut_expected && c_last >= n) next = std::min(next, std::max(c, n));
        if (next == npos || next > t) break;
        n = next;

        if (cut_expected && n >= c && n <= c_last) {
            // A record cut by the buffer, with the next record glued right after it.
            if (uuid_at(line, n)) {
                split_at(n, true);
                expect_cut(offsets.raw_of(n) + kCut);
                n += kUuidAndBlank;
                continue;
            }
            if (timestamp_at(line, n)) {
                split_at(n, true);
                cut_expected = false;
                n += kUuidAndBlank;
                continue;
            }
        }
        if (n >= w && timestamp_at(line, n)) {
            // A glued timestamped record; a UUID and blank right before it belong to it.
            const std::size_t s = n >= last + kUuidAndBlank && uuid_at(line, n - kUuidAndBlank)
                                      ? n - kUuidAndBlank
                                      : n;
            if (s > last) {
                split_at(s, false);
                expect_cut(offsets.raw_of(s) + kCut);
                cut_expected = cut_expected && uuid_at(line, s);
            }
            n += kTimestampAndBlank;
            continue;
        }
        ++n;
    }
    pieces_.push_back({line.substr(last), cut_expected});

    // Cut tracking for the next line.
    if (pieces_.size() > 1) {
        if (uuid_at(line, last)) {
            carried_ = raw - offsets.raw_of(last);
            open_ = carried_ < kCut;
        } else {
            open_ = false;
        }
    } else if (open_) {
        carried_ += raw;
        open_ = carried_ < kCut;
    }
    return pieces_;
}

}  // namespace tessly::core
