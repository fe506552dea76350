#include "core/session/session_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessly::core {
namespace {

// Texts kept in place and on the heap read back whole, survive copies, and equal exactly the
// texts they hold: not one a byte longer, shorter or different at either end.
TEST(SessionKey, KeepsEveryLength) {
    const std::vector<std::string> texts = {"",
                                            "U1",
                                            std::string(36, 'a'),
                                            std::string(39, 'b'),
                                            std::string(40, 'c'),
                                            std::string(300, 'd')};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const SessionKey key(text);
        EXPECT_EQ(key.text(), text);
        EXPECT_TRUE(key.equals(text));
        EXPECT_FALSE(key.equals(text + "x"));
        if (!text.empty()) {
            EXPECT_FALSE(key.equals(text.substr(1)));
            std::string changed = text;
            changed.back() = 'x';
            EXPECT_FALSE(key.equals(changed));
            changed = text;
            changed.front() = 'x';
            EXPECT_FALSE(key.equals(changed));
        }
        SessionKey copy(key);
        EXPECT_EQ(copy.text(), text);
        copy = SessionKey(texts[(i + 1) % texts.size()]);
        EXPECT_EQ(copy.text(), texts[(i + 1) % texts.size()]);
        copy = key;
        EXPECT_EQ(copy.text(), text);
    }
}

}  // namespace
}  // namespace tessly::core
