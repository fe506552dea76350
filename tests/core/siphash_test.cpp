/*
 * Checks SipHasher and the free siphash_1_3 against fixed 64-bit tables for 2-4 and 1-3 rounds,
 * over messages whose byte i is i, for every length from 0 to 63. A hasher is used in one order:
 * construct it with two key words and the round counts, call write or write_byte any number of
 * times, then call finish. The last test requires that splitting the input across several writes,
 * or feeding it byte by byte, gives exactly the one-write result.
 */
#include "core/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using tessly::core::SipHasher;

// The reference test set of the SipHash authors: key 00 01 .. 0f, message i bytes
// 00 01 .. (i-1) for i = 0..63, 64-bit output. Entry 15 is the worked example of the paper.
constexpr std::array<std::uint64_t, 64> kSip24 = {
    0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
    0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
    0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull, 0x7a5dbbc594ddb9f3ull, 0xf4b32f46226bada7ull,
    0x751e8fbc860ee5fbull, 0x14ea5627c0843d90ull, 0xf723ca908e7af2eeull, 0xa129ca6149be45e5ull,
    0x3f2acc7f57c29bdbull, 0x699ae9f52cbe4794ull, 0x4bc1b3f0968dd39cull, 0xbb6dc91da77961bdull,
    0xbed65cf21aa2ee98ull, 0xd0f2cbb02e3b67c7ull, 0x93536795e3a33e88ull, 0xa80c038ccd5ccec8ull,
    0xb8ad50c6f649af94ull, 0xbce192de8a85b8eaull, 0x17d835b85bbb15f3ull, 0x2f2e6163076bcfadull,
    0xde4daaaca71dc9a5ull, 0xa6a2506687956571ull, 0xad87a3535c49ef28ull, 0x32d892fad841c342ull,
    0x7127512f72f27cceull, 0xa7f32346f95978e3ull, 0x12e0b01abb051238ull, 0x15e034d40fa197aeull,
    0x314dffbe0815a3b4ull, 0x027990f029623981ull, 0xcadcd4e59ef40c4dull, 0x9abfd8766a33735cull,
    0x0e3ea96b5304a7d0ull, 0xad0c42d6fc585992ull, 0x187306c89bc215a9ull, 0xd4a60abcf3792b95ull,
    0xf935451de4f21df2ull, 0xa9538f0419755787ull, 0xdb9acddff56ca510ull, 0xd06c98cd5c0975ebull,
    0xe612a3cb9ecba951ull, 0xc766e62cfcadaf96ull, 0xee64435a9752fe72ull, 0xa192d576b245165aull,
    0x0a8787bf8ecb74b2ull, 0x81b3e73d20b49b6full, 0x7fa8220ba3b2eceaull, 0x245731c13ca42499ull,
    0xb78dbfaf3a8d83bdull, 0xea1ad565322a1a0bull, 0x60e61c23a3795013ull, 0x6606d7e446282b93ull,
    0x6ca4ecb15c5f91e1ull, 0x9f626da15c9625f3ull, 0xe51b38608ef25f57ull, 0x958a324ceb064572ull,
};

// The same test set with one compression and three finalisation rounds. The authors publish
// no 1-3 table; these values come from the same round code as the 2-4 table above, and agree
// with OpenSSL's SIPHASH (c-rounds 1, d-rounds 3).
constexpr std::array<std::uint64_t, 64> kSip13 = {
    0xabac0158050fc4dcull, 0xc9f49bf37d57ca93ull, 0x82cb9b024dc7d44dull, 0x8bf80ab8e7ddf7fbull,
    0xcf75576088d38328ull, 0xdef9d52f49533b67ull, 0xc50d2b50c59f22a7ull, 0xd3927d989bb11140ull,
    0x369095118d299a8eull, 0x25a48eb36c063de4ull, 0x79de85ee92ff097full, 0x70c118c1f94dc352ull,
    0x78a384b157b4d9a2ull, 0x306f760c1229ffa7ull, 0x605aa111c0f95d34ull, 0xd320d86d2a519956ull,
    0xcc4fdd1a7d908b66ull, 0x9cf2689063dbd80cull, 0x8ffc389cb473e63eull, 0xf21f9de58d297d1cull,
    0xc0dc2f46a6cce040ull, 0xb992abfe2b45f844ull, 0x7ffe7b9ba320872eull, 0x525a0e7fdae6c123ull,
    0xf464aeb267349c8cull, 0x45cd5928705b0979ull, 0x3a3e35e3ca9913a5ull, 0xa91dc74e4ade3b35ull,
    0xfb0bed02ef6cd00dull, 0x88d93cb44ab1e1f4ull, 0x540f11d643c5e663ull, 0x2370dd1f8c21d1bcull,
    0x81157b6c16a7b60dull, 0x4d54b9e57a8ff9bfull, 0x759f12781f2a753eull, 0xcea1a3bebf186b91ull,
    0x2cf508d3ada26206ull, 0xb6101c2da3c33057ull, 0xb3f47496ae3a36a1ull, 0x626b57547b108392ull,
    0xc1d2363299e41531ull, 0x667cc1923f1ad944ull, 0x65704ffec8138825ull, 0x24f280d1c28949a6ull,
    0xc2ca1cedfaf8876bull, 0xc2164bfc9f042196ull, 0xa16e9c9368b1d623ull, 0x49fb169c8b5114fdull,
    0x9f3143f8df074c46ull, 0xc6fdaf2412cc86b3ull, 0x7eaf49d10a52098full, 0x1cf313559d292f9aull,
    0xc44a30dda2f41f12ull, 0x36fae98943a71ed0ull, 0x318fb34c73f0bce6ull, 0xa27abf3670a7e980ull,
    0xb4bcc0db243c6d75ull, 0x23f8d852fdb71513ull, 0x8f035f4da67d8a08ull, 0xd89cd0e5b7e8f148ull,
    0xf6f4e6bcf7a644eeull, 0xaec59ad80f1837f2ull, 0xc3b2f6154b6694e0ull, 0x9d199062b7bbb3a8ull,
};

// Read as little-endian words, kK0 is key bytes 00 to 07 and kK1 is bytes 08 to 0f, so the pair is
// the reference key 00 01 .. 0f.
constexpr std::uint64_t kK0 = 0x0706050403020100ull;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ull;

// Byte i equals i, so counting_bytes(3) is 00 01 02, and counting_bytes(0) is empty; n stays under
// 64 here, so no value wraps in a char.
std::string counting_bytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i);
    return s;
}

// c and d are the compression and finalisation round counts. A fresh hasher is made per call, so
// no state carries from one message to the next.
std::uint64_t hash_with(int c, int d, std::string_view msg) {
    SipHasher h(kK0, kK1, c, d);
    h.write(msg);
    return h.finish();
}

// Lengths 0 to 63 reach each tail length of 0 to 7 bytes past a whole 8-byte word eight times, and
// the empty message once.
TEST(SipHash, ReferenceVectors24) {
    for (std::size_t i = 0; i < kSip24.size(); ++i) {
        EXPECT_EQ(hash_with(2, 4, counting_bytes(i)), kSip24[i]) << "length " << i;
    }
}

TEST(SipHash, ReferenceVectors13) {
    for (std::size_t i = 0; i < kSip13.size(); ++i) {
        EXPECT_EQ(hash_with(1, 3, counting_bytes(i)), kSip13[i]) << "length " << i;
        // The free function with explicit keys must give the same value as the class built with
        // rounds 1 and 3.
        EXPECT_EQ(tessly::core::siphash_1_3(counting_bytes(i), kK0, kK1), kSip13[i]);
    }
}

// With both keys zero SipHash-1-3 is the string hash of CPython 3.11+ with hash randomisation
// off (PYTHONHASHSEED=0), which gives an independent check of the zero-key form that the UUID
// colours use.
TEST(SipHash, ZeroKeyMatchesCPython) {
    EXPECT_EQ(tessly::core::siphash_1_3("FreeSWITCH"), 0x531b5007b37ed557ull);
    EXPECT_EQ(tessly::core::siphash_1_3("FreeSWITCH\xff"), 0xf2084dfd07e79fa6ull);
    EXPECT_EQ(tessly::core::siphash_1_3("a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d\xff"),
              0x869eb6b4ead5a36eull);
}

// cut1 takes 0, 5, .. 60 and cut2 steps by 3 from cut1, so empty pieces occur and words are split
// mid-way; for example cut1 5 and cut2 8 write 5, 3 and 55 bytes.
TEST(SipHash, SplitWritesEqualOneWrite) {
    const std::string msg = counting_bytes(63);
    for (std::size_t cut1 = 0; cut1 <= msg.size(); cut1 += 5) {
        for (std::size_t cut2 = cut1; cut2 <= msg.size(); cut2 += 3) {
            SipHasher h(kK0, kK1, 1, 3);
            h.write(std::string_view(msg).substr(0, cut1));
            h.write(std::string_view(msg).substr(cut1, cut2 - cut1));
            h.write(std::string_view(msg).substr(cut2));
            // ASSERT ends the test at the first mismatching pair of cuts.
            ASSERT_EQ(h.finish(), kSip13[63]) << cut1 << " " << cut2;
        }
    }
    // Twenty bytes are two whole words and a 4-byte tail, all sent through write_byte one at a
    // time with 2-4 rounds.
    SipHasher bytewise(kK0, kK1, 2, 4);
    for (char c : counting_bytes(20)) bytewise.write_byte(static_cast<std::uint8_t>(c));
    EXPECT_EQ(bytewise.finish(), kSip24[20]);
}

}  // namespace
