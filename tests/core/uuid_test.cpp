#include "core/uuid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using tessly::core::find_uuids;
using tessly::core::is_uuid;
using tessly::core::UuidHit;

constexpr std::string_view kA = "1a1a7a92-41c3-11ea-8bcf-19b77f1959ca";
constexpr std::string_view kB = "7F3E1C2D-0000-4000-8000-ABCDEFabcdef";

std::vector<UuidHit> all(std::string_view text) {
    std::vector<UuidHit> hits;
    for (const UuidHit& hit : find_uuids(text)) hits.push_back(hit);
    return hits;
}

TEST(Uuid, IsUuidChecksShapeAndLength) {
    EXPECT_TRUE(is_uuid(kA));
    EXPECT_TRUE(is_uuid(kB));
    EXPECT_FALSE(is_uuid(std::string(kA) + " "));
    EXPECT_FALSE(is_uuid(kA.substr(1)));
    EXPECT_FALSE(is_uuid("1a1a7a921-41c-11ea-8bcf-19b77f1959ca"));  // first dash at 9
    EXPECT_FALSE(is_uuid("1a1a7a92-41c3-11ea-8bcf-19b77f1959cg"));  // not hex
    EXPECT_FALSE(is_uuid("1a1a7a92-41c3-11ea-8bcf_19b77f1959ca"));
    EXPECT_FALSE(is_uuid(""));
}

TEST(Uuid, FindsEveryWindowLeftToRight) {
    const std::string text = "a=" + std::string(kA) + " peer " + std::string(kB) + ".";
    const std::vector<UuidHit> hits = all(text);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], (UuidHit{kA, 2}));
    EXPECT_EQ(hits[1].uuid, kB);
    EXPECT_EQ(hits[1].offset, 2 + 36 + 6);
    EXPECT_EQ(text.substr(hits[1].offset, 36), kB);
}

TEST(Uuid, FindTakesFirstFittingWindowInLongerHexRun) {
    // Two extra hex digits before: the window starting at byte 0 does not
    // fit (its dash would be at 8), the one at byte 2 does.
    const std::string text = "ab" + std::string(kA) + "ff";
    const std::vector<UuidHit> hits = all(text);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].offset, 2u);
}

TEST(Uuid, FindDoesNotOverlapAndHandlesEdges) {
    // Back to back: both found; a trailing partial UUID is not.
    const std::string text = std::string(kA) + std::string(kA) + std::string(kA.substr(0, 35));
    const std::vector<UuidHit> hits = all(text);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].offset, 36u);
    EXPECT_TRUE(all("").empty());
    EXPECT_TRUE(all("--------------------------------------------").empty());
    EXPECT_EQ(all(kA).size(), 1u);
}

// The search looks at many window starts at once; it must find what testing
// every start in turn finds, wherever the UUIDs and near misses fall.
TEST(Uuid, FindAgreesWithTestingEveryWindow) {
    auto one_by_one = [](std::string_view text) {
        std::vector<std::size_t> offsets;
        for (std::size_t s = 0; s + 36 <= text.size();) {
            if (is_uuid(text.substr(s, 36))) {
                offsets.push_back(s);
                s += 36;
            } else {
                ++s;
            }
        }
        return offsets;
    };
    const std::string near_miss = "1a1a7a92-41c3-11ea-8bcf_19b77f1959ca";
    std::mt19937 random(36);
    for (int n = 0; n < 3000; ++n) {
        std::string text(random() % 130, 'x');
        for (char& c : text) c = "0a-F. "[random() % 6];
        for (int k = random() % 4; k > 0 && text.size() >= 36; --k) {
            const std::string_view planted = random() % 3 ? kA : std::string_view(near_miss);
            text.replace(random() % (text.size() - 35), 36, planted);
        }
        std::vector<std::size_t> found;
        for (const UuidHit& hit : find_uuids(text)) found.push_back(hit.offset);
        ASSERT_EQ(found, one_by_one(text)) << text;
    }
}

}  // namespace
