#pragma once

#include <cstdint>
#include <string_view>

namespace tessly::core {

// SipHash (Aumasson and Bernstein), a keyed 64-bit hash. `c` compression rounds run per
// 8-byte message word and `d` finalisation rounds at the end: SipHash-1-3 gives the UUID
// colours, the same on every build and machine; SipHash-2-4, the variant of the paper, is
// what its reference vectors check.
//
// Incremental: feeding a text in several writes gives the same result as one write of the
// whole text.
class SipHasher {
  public:
    SipHasher(std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds);

    void write(std::string_view bytes);
    void write_byte(std::uint8_t byte);
    std::uint64_t finish() const;

  private:
    void compress(std::uint64_t word);

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // bytes not yet forming a whole word, little-endian
    std::uint64_t length_ = 0;
    int c_rounds_;
    int d_rounds_;
};

std::uint64_t siphash_1_3(std::string_view bytes, std::uint64_t k0 = 0, std::uint64_t k1 = 0);

}  // namespace tessly::core
