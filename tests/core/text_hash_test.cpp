#include "core/text_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace tessly::core {
namespace {

// Every byte of every length counts: changing any one byte of a text, or its length, changes
// the hash. A byte the hash skipped (in a tail read as overlapping words, say) would leave two
// texts colliding on every probe.
TEST(TextHash, EveryByteOfEveryLengthCounts) {
    for (std::size_t n = 0; n <= 70; ++n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i % 26));
        const std::size_t base = text_hash(text);
        EXPECT_NE(base, text_hash(text + 'a')) << n;
        for (std::size_t i = 0; i < n; ++i) {
            std::string changed = text;
            changed[i] ^= 0x01;
            EXPECT_NE(base, text_hash(changed)) << "length " << n << ", byte " << i;
        }
    }
}

// Channel UUIDs that differ in one hex digit spread over distinct hashes.
TEST(TextHash, UuidsSpread) {
    std::unordered_set<std::size_t> seen;
    const std::string uuid = "6a1c2d3e-0000-4000-8000-000000000000";
    for (std::size_t at = 0; at < uuid.size(); ++at) {
        if (uuid[at] == '-') continue;
        for (const char digit : std::string("0123456789abcdef")) {
            if (digit == uuid[at]) continue;
            std::string u = uuid;
            u[at] = digit;
            EXPECT_TRUE(seen.insert(text_hash(u)).second) << u;
        }
    }
}

}  // namespace
}  // namespace tessly::core
