#pragma once

#include <cstddef>

namespace tessly::core {

// The loop of a SIMD scan over the positions [begin, end) of a text, at least `Block` of them:
// whole blocks of `Block` positions from `begin`, then one last block that ends at `end` and
// overlaps the one before, so that no load reads past the text and no position is left to a
// byte-by-byte tail. `candidates(at)` gives the positions worth a closer look among the `Block`
// from `at`, as bits (bit i for at + i); `visit(at, bits)` looks at them and returns true to
// stop. Positions of the last block that the one before covered are masked out, so each
// position is visited at most once. True when a visit stopped the scan.
//
// Always inlined: into a function compiled for a wider instruction set (AVX2) too, whose
// lambdas could not be inlined into a copy of this loop compiled for the baseline.
template <unsigned Block, typename Candidates, typename Visit>
[[gnu::always_inline]] inline bool scan_blocks(std::size_t begin, std::size_t end,
                                               Candidates&& candidates, Visit&& visit) {
    static_assert(Block <= 32, "one bit per position of a block");
    std::size_t i = begin;
    for (; i + Block <= end; i += Block)
        if (const unsigned bits = candidates(i); bits != 0 && visit(i, bits)) return true;
    if (i == end) return false;
    const std::size_t at = end - Block;
    const unsigned bits = candidates(at) & (~0u << (i - at));
    return bits != 0 && visit(at, bits);
}

}  // namespace tessly::core
