#include "core/session/session_key.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace tessly::core {
namespace {

// Texts kept in place and on the heap read back whole, survive copies, and are found in a map
// by a std::string_view.
TEST(SessionKey, KeepsEveryLength) {
    std::unordered_map<SessionKey, int, SessionKeyHash, SessionKeyEqual> map;
    const std::vector<std::string> texts = {"",
                                            "U1",
                                            std::string(36, 'a'),
                                            std::string(39, 'b'),
                                            std::string(40, 'c'),
                                            std::string(300, 'd')};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const SessionKey key(texts[i]);
        EXPECT_EQ(key.view(), texts[i]);
        SessionKey copy(key);
        EXPECT_EQ(copy.view(), texts[i]);
        copy = SessionKey(texts[(i + 1) % texts.size()]);
        EXPECT_EQ(copy.view(), texts[(i + 1) % texts.size()]);
        copy = key;
        EXPECT_EQ(copy.view(), texts[i]);
        map.try_emplace(key, static_cast<int>(i));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto it = map.find(std::string_view(texts[i]));
        ASSERT_NE(it, map.end()) << i;
        EXPECT_EQ(it->second, static_cast<int>(i));
    }
    EXPECT_EQ(map.find(std::string_view(std::string(301, 'd'))), map.end());
}

}  // namespace
}  // namespace tessly::core
