#include "core/text/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tessly::core {
namespace {

TEST(JsonText, Escapes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"plain caller <1001>", R"("plain caller <1001>")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\logs\x)", R"("C:\\logs\\x")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {std::string("nul\0x", 5), R"("nul\u0000x")"},
        {"\x1b[2J\x07\x1f", R"("\u001b[2J\u0007\u001f")"},
        {"del\x7f", R"("del\u007f")"},
        // C1 controls are escaped like C0 ones; the next code point (NBSP) is not.
        {"csi \xc2\x9b 2J \xc2\x80\xc2\xa0", "\"csi \\u009b 2J \\u0080\xc2\xa0\""},
        // Well-formed UTF-8 passes, U+FFFD included.
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x9e \xef\xbf\xbd",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\x9e \xef\xbf\xbd\""},
        // Invalid bytes become U+FFFD, one per byte that starts no character.
        {"Jos\xe9 Mu\xf1oz", "\"Jos\xef\xbf\xbd Mu\xef\xbf\xbdoz\""},
        {"cut \xe2\x82", "\"cut \xef\xbf\xbd\xef\xbf\xbd\""},
        {"overlong \xc0\xaf", "\"overlong \xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"beyond \xf4\x90\x80\x80", "\"beyond \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const Case& c : cases) EXPECT_EQ(json_string(c.in), c.out) << c.in;
}

// Every single byte and every pair of bytes gives a literal with no raw control character and
// no byte outside well-formed UTF-8.
TEST(JsonText, AnyBytesGiveValidJson) {
    auto well_formed = [](const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x20 || c == 0x7f) return false;
            std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (c >= 0x80 && c < 0xC2) return false;
            if (i + n > s.size()) return false;
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
            i += n;
        }
        return true;
    };
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            const std::string in{static_cast<char>(a), static_cast<char>(b)};
            const std::string out = json_string(in);
            ASSERT_TRUE(well_formed(out)) << a << ' ' << b;
            ASSERT_EQ(out.front(), '"');
            ASSERT_EQ(out.back(), '"');
        }
}

}  // namespace
}  // namespace tessly::core
