#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessly::core {

// A place where a decoded line runs ahead of the bytes the file held: each ill-formed part of
// 1 or 2 bytes (a Latin-1 "é", a stray continuation byte) is replaced by U+FFFD, 3 bytes.
struct Widening {
    std::uint32_t end = 0;    // decoded offset just after the replacement
    std::uint32_t ahead = 0;  // decoded bytes minus raw bytes up to `end`, all replacements so far
    bool operator==(const Widening&) const = default;
};

// Maps offsets in a decoded line to offsets in the line as written, and back. Without
// widenings (valid UTF-8, the usual case) both are the identity.
class RawOffsets {
  public:
    RawOffsets() = default;
    explicit RawOffsets(std::span<const Widening> widenings) : widenings_(widenings) {}

    bool identity() const { return widenings_.empty(); }

    // The raw offset of a decoded offset that is not inside a replacement.
    std::size_t raw_of(std::size_t decoded) const {
        if (widenings_.empty()) return decoded;
        const auto after =
            std::upper_bound(widenings_.begin(), widenings_.end(), decoded,
                             [](std::size_t d, const Widening& w) { return d < w.end; });
        return after == widenings_.begin() ? decoded : decoded - after[-1].ahead;
    }

    // The decoded offset of a raw offset; one inside an ill-formed part maps into its
    // replacement.
    std::size_t decoded_of(std::size_t raw) const {
        if (widenings_.empty()) return raw;
        const auto after =
            std::upper_bound(widenings_.begin(), widenings_.end(), raw,
                             [](std::size_t r, const Widening& w) { return r < w.end - w.ahead; });
        return after == widenings_.begin() ? raw : raw + after[-1].ahead;
    }

  private:
    std::span<const Widening> widenings_;
};

}  // namespace tessly::core
