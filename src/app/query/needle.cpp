#include "app/query/needle.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/ascii.h"
#include "core/text/block_scan.h"

namespace tessly::app {

namespace {

unsigned char fold(unsigned char b) {
    return static_cast<unsigned char>(core::ascii_lower(static_cast<char>(b)));
}

// How common each byte is in FreeSWITCH logs, letters counted in both cases together, on a
// rough logarithmic scale (0 = never seen, 255 = most common). The single-needle scan looks
// for the needle's two rarest bytes, so that a UUID needle, say, is not searched by its "-"
// which every UUID in the log shares. Bytes above 0x7f are rare in these logs.
constexpr std::array<std::uint8_t, 256> kByteCommonness = [] {
    std::array<std::uint8_t, 128> ascii = {
        0,   0,   0,   0,   0,   0,   0,   0,   0,   67,  179, 0,   0,   135, 0,   0,
        0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   55,  0,   0,   0,   0,
        213, 106, 138, 74,  129, 161, 0,   165, 160, 160, 124, 153, 143, 201, 195, 178,
        211, 208, 205, 197, 196, 194, 196, 194, 194, 194, 196, 82,  94,  162, 140, 92,
        161, 206, 189, 203, 200, 208, 191, 188, 182, 202, 114, 156, 194, 183, 199, 199,
        182, 124, 192, 197, 200, 187, 159, 175, 160, 165, 142, 181, 112, 181, 121, 188,
        51,  206, 189, 203, 200, 208, 191, 188, 182, 202, 114, 156, 194, 183, 199, 199,
        182, 124, 192, 197, 200, 187, 159, 175, 160, 165, 142, 118, 125, 118, 122, 0,
    };
    std::array<std::uint8_t, 256> all{};
    for (int b = 0; b < 256; ++b) all[b] = b < 128 ? ascii[b] : 60;
    return all;
}();

// Returns the positions of the needle's two rarest bytes, the first one the rarer; the same
// position twice for a one-byte needle.
std::pair<std::size_t, std::size_t> rare_positions(std::string_view folded) {
    std::vector<std::size_t> order(folded.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return kByteCommonness[static_cast<unsigned char>(folded[a])] <
               kByteCommonness[static_cast<unsigned char>(folded[b])];
    });
    const std::size_t first = order[0];
    std::size_t second = first;
    // Prefer a second byte of another value: two equal bytes filter less.
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (folded[order[i]] != folded[first]) {
            second = order[i];
            break;
        }
        if (second == first) second = order[i];
    }
    return {std::min(first, second), std::max(first, second)};
}

}  // namespace

std::variant<NeedleMatcher, std::string> NeedleMatcher::build(
    std::span<const std::string> needles) {
    NeedleMatcher m;
    m.needle_count_ = needles.size();
    if (needles.empty()) return m;
    if (std::any_of(needles.begin(), needles.end(), [](const auto& n) { return n.empty(); })) {
        m.mode_ = Mode::Everything;
        return m;
    }

    if (needles.size() <= kMaxScans) {
        m.mode_ = Mode::Scans;
        for (const auto& n : needles) m.scans_.emplace_back(n);
        return m;
    }

    // Aho-Corasick over byte classes: each byte that occurs in a needle (letters folded) has
    // a class of its own, all other bytes share class 0.
    Automaton& a = m.automaton_;
    std::array<bool, 256> used{};
    std::size_t total_length = 0;
    for (const auto& n : needles) {
        total_length += n.size();
        for (unsigned char b : n) used[fold(b)] = true;
    }
    std::array<std::uint32_t, 256> class_of_folded{};
    std::uint32_t classes = 1;
    for (int b = 0; b < 256; ++b) {
        if (used[b]) class_of_folded[b] = classes++;
    }
    for (int b = 0; b < 256; ++b) {
        a.byte_class[b] =
            static_cast<std::uint8_t>(class_of_folded[fold(static_cast<unsigned char>(b))]);
    }
    a.class_count = classes;

    const std::size_t max_states = total_length + 1;
    const std::size_t table_bytes = max_states * classes * sizeof(std::uint32_t);
    if (table_bytes > kMaxTableBytes ||
        max_states * classes > std::numeric_limits<std::uint32_t>::max()) {
        return fmt::format("the automaton would need up to {} bytes, more than the limit of {}",
                           table_bytes, kMaxTableBytes);
    }

    // The trie of the folded needles; kNone marks a missing edge until the failure links
    // fill it in.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> next(classes, kNone);
    std::vector<bool> is_match(1, false);
    for (const auto& n : needles) {
        std::uint32_t s = 0;
        for (unsigned char b : n) {
            const std::size_t edge = std::size_t{s} * classes + a.byte_class[b];
            if (next[edge] == kNone) {
                next[edge] = static_cast<std::uint32_t>(is_match.size());
                is_match.push_back(false);
                next.resize(next.size() + classes, kNone);
            }
            s = next[edge];
        }
        is_match[s] = true;
    }

    // Breadth first: a state's failure state is shallower, so its row is already complete
    // when the state's own missing edges borrow from it.
    const std::size_t states = is_match.size();
    std::vector<std::uint32_t> failure(states, 0);
    std::vector<std::uint32_t> bfs;
    bfs.reserve(states);
    bfs.push_back(0);
    for (std::size_t head = 0; head < bfs.size(); ++head) {
        const std::uint32_t s = bfs[head];
        if (is_match[failure[s]]) is_match[s] = true;
        for (std::uint32_t c = 0; c < classes; ++c) {
            std::uint32_t& edge = next[std::size_t{s} * classes + c];
            const std::uint32_t borrowed = s == 0 ? 0 : next[std::size_t{failure[s]} * classes + c];
            if (edge == kNone) {
                edge = borrowed;
            } else {
                failure[edge] = borrowed;
                bfs.push_back(edge);
            }
        }
    }

    // Renumber so that all matching states come last: the search then needs one comparison
    // per byte, and it stops at the first match so their rows are never read.
    std::vector<std::uint32_t> renumbered(states);
    std::uint32_t id = 0;
    for (std::uint32_t s : bfs) {
        if (!is_match[s]) renumbered[s] = id++;
    }
    a.first_match = id * classes;
    for (std::uint32_t s : bfs) {
        if (is_match[s]) renumbered[s] = id++;
    }
    a.table.assign(std::size_t{a.first_match}, 0);
    for (std::uint32_t s = 0; s < states; ++s) {
        if (is_match[s]) continue;
        for (std::uint32_t c = 0; c < classes; ++c) {
            a.table[std::size_t{renumbered[s]} * classes + c] =
                renumbered[next[std::size_t{s} * classes + c]] * classes;
        }
    }
    m.mode_ = Mode::Automaton;
    return m;
}

bool NeedleMatcher::found_in(std::string_view text) const {
    switch (mode_) {
        case Mode::Nothing:
            return false;
        case Mode::Everything:
            return true;
        case Mode::Scans:
            return std::any_of(scans_.begin(), scans_.end(),
                               [&](const Scan& scan) { return scan.found_in(text); });
        case Mode::Automaton:
            return automaton_first_end(text) != npos;
    }
    return false;
}

std::size_t NeedleMatcher::first_end(std::string_view text) const {
    switch (mode_) {
        case Mode::Nothing:
            return npos;
        case Mode::Everything:
            return 0;
        case Mode::Scans: {
            // Each later scan only needs the text up to the best end so far.
            std::size_t best = npos;
            for (const Scan& scan : scans_) {
                const std::size_t end = scan.first_end(text.substr(0, best));
                if (end != npos) best = end;
            }
            return best;
        }
        case Mode::Automaton:
            return automaton_first_end(text);
    }
    return npos;
}

std::size_t NeedleMatcher::automaton_first_end(std::string_view text) const {
    const std::uint32_t* table = automaton_.table.data();
    const std::uint8_t* byte_class = automaton_.byte_class.data();
    const std::uint32_t first_match = automaton_.first_match;
    std::uint32_t s = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        s = table[s + byte_class[static_cast<unsigned char>(text[i])]];
        if (s >= first_match) return i + 1;
    }
    return npos;
}

NeedleMatcher::Scan::Scan(std::string_view needle) {
    for (unsigned char b : needle) {
        folded_.push_back(static_cast<char>(fold(b)));
        fold_mask_.push_back(core::is_ascii_letter(static_cast<char>(b)) ? 0x20 : 0);
    }
    std::tie(rare1_, rare2_) = rare_positions(folded_);
}

bool NeedleMatcher::Scan::matches_at(const char* p) const {
    const std::size_t n = folded_.size();
    const char* folded = folded_.data();
    const char* mask = fold_mask_.data();
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16) {
        const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + k));
        const __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(folded + k));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(text, m), want)) != 0xffff) {
            return false;
        }
    }
#endif
    for (; k < n; ++k) {
        if ((p[k] | mask[k]) != folded[k]) return false;
    }
    return true;
}

std::size_t NeedleMatcher::Scan::first_end(std::string_view text) const {
    const std::size_t n = folded_.size();
    if (text.size() < n) return npos;
    const char* p = text.data();
    const std::size_t candidates = text.size() - n + 1;  // possible start positions
    const std::size_t r1 = rare1_;
    const std::size_t r2 = rare2_;
    const char want1 = folded_[r1];
    const char want2 = folded_[r2];
    const char mask1 = fold_mask_[r1];
    const char mask2 = fold_mask_[r2];
    std::size_t i = 0;
#if defined(__SSE2__)
    if (candidates >= 16) {
        // For 16 start positions at once: does the rare byte stand at its offset, and the
        // second rare byte at its own? A letter is compared with 0x20 or-ed in, which makes
        // exactly its two cases equal; other bytes are compared as they are.
        const __m128i w1 = _mm_set1_epi8(want1);
        const __m128i w2 = _mm_set1_epi8(want2);
        const __m128i m1 = _mm_set1_epi8(mask1);
        const __m128i m2 = _mm_set1_epi8(mask2);
        auto block_hits = [&](std::size_t at) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + r1));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + r2));
            const __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, m1), w1),
                                              _mm_cmpeq_epi8(_mm_or_si128(b, m2), w2));
            return static_cast<unsigned>(_mm_movemask_epi8(hit));
        };
        std::size_t found = npos;
        auto verify = [&](std::size_t at, unsigned hits) {
            for (; hits != 0; hits &= hits - 1) {
                const std::size_t start = at + std::countr_zero(hits);
                if (matches_at(p + start)) {
                    found = start + n;
                    return true;
                }
            }
            return false;
        };
        core::scan_blocks<16>(0, candidates, block_hits, verify);
        return found;
    }
#endif
    for (; i < candidates; ++i) {
        if ((p[i + r1] | mask1) == want1 && (p[i + r2] | mask2) == want2 && matches_at(p + i)) {
            return i + n;
        }
    }
    return npos;
}

}  // namespace tessly::app
