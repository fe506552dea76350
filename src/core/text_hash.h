#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tessly::core {

// A fast hash of a short text: channel UUIDs, channel names and dial targets, probed once or
// more per log entry. It reads eight bytes at a time and folds them with 64x64->128-bit
// multiplications (the scheme of wyhash), several times quicker than std::hash on these sizes.
// The maps it serves hold what a log names, not secrets, and are no easier to flood than with
// std::hash, which is not seeded either.
inline std::size_t text_hash(std::string_view text) noexcept {
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full;
    constexpr std::uint64_t k1 = 0xe7037ed1a0b428dbull;
    constexpr std::uint64_t k2 = 0x8ebc6af09c88c6e3ull;
    __extension__ typedef unsigned __int128 Wide;  // g++ and clang, on every 64-bit target
    const auto fold = [](std::uint64_t a, std::uint64_t b) {
        const Wide product = static_cast<Wide>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    };
    const auto load8 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    const auto load4 = [](const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<std::uint64_t>(v);
    };
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t h = k0 ^ text.size();
    for (; n > 16; p += 16, n -= 16) h = fold(load8(p) ^ k1, load8(p + 8) ^ h);
    // The last 1 to 16 bytes, read as two words that may overlap.
    std::uint64_t a = 0, b = 0;
    if (n >= 8) {
        a = load8(p);
        b = load8(p + n - 8);
    } else if (n >= 4) {
        a = load4(p);
        b = load4(p + n - 4);
    } else if (n > 0) {
        a = (static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
            (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
            static_cast<unsigned char>(p[n - 1]);
    }
    return fold(a ^ k1 ^ h, b ^ k2 ^ text.size()) ^ h;
}

// Transparent hash so maps keyed by std::string can be probed with a
// std::string_view without building a string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return text_hash(s); }
};

}  // namespace tessly::core
