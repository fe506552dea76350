#include "core/text/byte_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace tessly::core {
namespace {

// Against a plain count: texts of only line feeds long enough that a per-lane counter would
// wrap (255 blocks of 16 bytes and more), starts off the 16-byte grid, short tails, and bytes
// that differ from a line feed only in the sign bit.
TEST(ByteCount, AgreesWithAPlainCount) {
    std::string noisy;
    for (int i = 0; i < 9000; ++i) noisy += static_cast<char>(i % 7 == 0 ? '\n' : 0x8A + i % 3);
    const std::string feeds(16 * 255 * 3 + 17, '\n');
    struct Case {
        std::string_view text;
        const char* name;
    };
    const Case cases[] = {
        {"", "empty"},
        {"\n", "one"},
        {std::string_view(feeds).substr(0, 15), "under one block"},
        {std::string_view(feeds).substr(0, 16 * 255), "exactly 255 blocks"},
        {std::string_view(feeds).substr(0, 16 * 256), "one block past 255"},
        {feeds, "several rounds and a tail"},
        {std::string_view(feeds).substr(3), "off the grid"},
        {noisy, "mixed bytes"},
        {std::string_view(noisy).substr(5, 4001), "mixed bytes off the grid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count_byte(c.text, '\n'),
                  static_cast<std::uint64_t>(std::count(c.text.begin(), c.text.end(), '\n')))
            << c.name;
    }
}

}  // namespace
}  // namespace tessly::core
