/*
 * Implements SipHash as a streaming hasher with configurable compression and finalization round
 * counts. Input bytes are packed little-endian into 64-bit words, and each full word is compressed
 * into the four-word state. A partial word waits in tail_. finish works on copies: it folds in the
 * tail and the length, then runs the finalization rounds, so the hasher itself stays unchanged and
 * can take more input or be finished again.
 */
#include "core/siphash.h"

#include <bit>

namespace tessly::core {

namespace {

// Holds references so that round() changes whichever four words it is bound to: the hasher's own
// in compress, local copies in finish.
struct State {
    std::uint64_t& v0;
    std::uint64_t& v1;
    std::uint64_t& v2;
    std::uint64_t& v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
};

std::uint64_t load_le64(const char* p) {
    std::uint64_t word = 0;
    // Reads byte 7 first so that byte 0 ends up in the low bits, whatever the host byte order; for
    // example, bytes 01 02 … 08 give 0x0807060504030201.
    for (int i = 7; i >= 0; --i) word = (word << 8) | static_cast<std::uint8_t>(p[i]);
    return word;
}

}  // namespace

SipHasher::SipHasher(std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds)
    : v0_(k0 ^ 0x736f6d6570736575ull),
      v1_(k1 ^ 0x646f72616e646f6dull),
      v2_(k0 ^ 0x6c7967656e657261ull),
      v3_(k1 ^ 0x7465646279746573ull),
      c_rounds_(c_rounds),
      d_rounds_(d_rounds) {}

void SipHasher::compress(std::uint64_t word) {
    State s{v0_, v1_, v2_, v3_};
    v3_ ^= word;
    for (int i = 0; i < c_rounds_; ++i) s.round();
    v0_ ^= word;
}

void SipHasher::write_byte(std::uint8_t byte) {
    // `used` is the number of bytes tail_ already holds; the eighth byte (used 7) completes the
    // word, which is then compressed.
    const unsigned used = length_ % 8;
    tail_ |= std::uint64_t{byte} << (8 * used);
    ++length_;
    if (used == 7) {
        compress(tail_);
        tail_ = 0;
    }
}

void SipHasher::write(std::string_view bytes) {
    std::size_t i = 0;
    // Top up a partly filled word first, then take whole words straight from the input.
    while (i < bytes.size() && length_ % 8 != 0) write_byte(static_cast<std::uint8_t>(bytes[i++]));
    for (; i + 8 <= bytes.size(); i += 8) {
        compress(load_le64(bytes.data() + i));
        length_ += 8;
    }
    while (i < bytes.size()) write_byte(static_cast<std::uint8_t>(bytes[i++]));
}

std::uint64_t SipHasher::finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    State s{v0, v1, v2, v3};
    // The last word holds the leftover bytes and the length modulo 256 in its top byte.
    const std::uint64_t last = tail_ | (length_ << 56);
    v3 ^= last;
    for (int i = 0; i < c_rounds_; ++i) s.round();
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < d_rounds_; ++i) s.round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// SipHash-1-3 uses one compression round per word and three finalization rounds.
std::uint64_t siphash_1_3(std::string_view bytes, std::uint64_t k0, std::uint64_t k1) {
    SipHasher h(k0, k1, 1, 3);
    h.write(bytes);
    return h.finish();
}

}  // namespace tessly::core
