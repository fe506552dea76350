#include "core/entry/split_point.h"

#include <gtest/gtest.h>

#include <string>

namespace tessly::core {
namespace {

const std::string kUuid = "7f3c2a10-4b5e-4c6d-8e9f-a0b1c2d3e4f5 ";
const std::string kStamp = "2024-03-05 10:00:00.000000 ";

std::string full(const std::string& message) {
    return kUuid + kStamp + "[DEBUG] a.c:1 " + message + "\n";
}

// The cut comes at the first full line after a short full line, never inside the first
// (partial) line, before a line that may continue an entry, or after a line long enough for a
// write-buffer cut to reach past it.
TEST(FindSplitPoint, CutsOnlyWhereNothingCarriesOver) {
    const std::string partial = "tail of a line cut by the window\n";
    const std::string plain = "variable_sip_from_user: [1000]\n";
    const std::string codec = full("Audio Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8:8000]");
    const std::string system = kStamp + "[INFO] b.c:2 no channel\n";
    const std::string long_full = full(std::string(2100, 'x'));
    struct Case {
        std::string name;
        std::string window;
        std::optional<std::size_t> cut;
    };
    const Case cases[] = {
        {"two full lines", partial + full("a") + full("b"), partial.size() + full("a").size()},
        {"the first line is never a place", full("a") + full("b"), std::nullopt},
        {"after an attached line", partial + plain + full("a") + full("b"),
         partial.size() + plain.size() + full("a").size()},
        {"not before a codec compare", partial + full("a") + codec + full("b"),
         partial.size() + full("a").size() + codec.size()},
        {"not after a long line", partial + long_full + full("a") + full("b"),
         partial.size() + long_full.size() + full("a").size()},
        {"not after a line without a channel", partial + system + full("a") + full("b"),
         partial.size() + system.size() + full("a").size()},
        {"only whole lines", partial + full("a") + full("b").substr(0, 40), std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(find_split_point(c.window), c.cut) << c.name;
}

}  // namespace
}  // namespace tessly::core
