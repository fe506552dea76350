/*
 * Checks format_size: counts below 1024 are shown in bytes, larger ones with one decimal in K, M
 * or G.
 */
#include "app/files/format_size.h"

#include <gtest/gtest.h>

namespace tessly::app {
namespace {

TEST(FormatSize, OneDecimalPerUnitTiesToEven) {
    // 1280 is 1.25K and ties to even as 1.2K. 1048575 stays in K as 1024.0K. G is the largest
    // unit, so 5 TiB shows as 5120.0G.
    const std::pair<std::uint64_t, std::string_view> cases[] = {
        {0, "0B"},
        {1023, "1023B"},
        {1024, "1.0K"},
        {1280, "1.2K"},
        {1536, "1.5K"},
        {1048575, "1024.0K"},
        {1048576, "1.0M"},
        {1572864, "1.5M"},
        {1073741824, "1.0G"},
        {5ull << 40, "5120.0G"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

}  // namespace
}  // namespace tessly::app
