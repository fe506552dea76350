#include "core/text/control_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace tessly::core {
namespace {

TEST(ControlChars, MadeVisible) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain caller \"Alice\" <1001>", "plain caller \"Alice\" <1001>"},
        {"tab\tstays", "tab\tstays"},
        {"\x1b]0;pwned\x07", "^[]0;pwned^G"},
        {"\x1b[2J clear", "^[[2J clear"},
        {std::string("nul\0x", 5), "nul^@x"},
        {"cr\r\nlf", "cr^M^Jlf"},
        {"del\x7f", "del^?"},
        {"csi \xc2\x9b"
         "2J",
         "csi <U+009B>2J"},
        {"c1 bounds \xc2\x80 \xc2\x9f", "c1 bounds <U+0080> <U+009F>"},
        {"not c1: \xc2\xa0 \xc2", "not c1: \xc2\xa0 \xc2"},
        {"caf\xc3\xa9 \xef\xbf\xbd", "caf\xc3\xa9 \xef\xbf\xbd"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_control_chars(c.in), c.out) << c.in;
        EXPECT_EQ(has_control_chars(c.in), c.in != c.out) << c.in;
    }
}

// The check reads sixteen bytes at a time and the rest one by one: a control character is found
// at every position of lines of every length, and a C1 pair astride two blocks too.
TEST(ControlChars, FoundAtEveryPosition) {
    const std::string controls[] = {"\x1b", std::string(1, '\0'), "\r", "\x7f", "\x1f", "\xc2\x9b"};
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string clean(length, 'a');
        EXPECT_FALSE(has_control_chars(clean)) << length;
        for (const auto& control : controls)
            for (std::size_t at = 0; at + control.size() <= length; ++at) {
                std::string line = clean;
                line.replace(at, control.size(), control);
                ASSERT_TRUE(has_control_chars(line)) << length << " at " << at;
            }
        // TAB, a C2 before a printable character and a C2 that ends the text are clean.
        for (const std::string& harmless : {std::string("\t"), std::string("\xc2\xa0")})
            for (std::size_t at = 0; at + harmless.size() <= length; ++at) {
                std::string line = clean;
                line.replace(at, harmless.size(), harmless);
                ASSERT_FALSE(has_control_chars(line)) << length << " at " << at;
            }
        if (length > 0) {
            EXPECT_FALSE(has_control_chars(clean.substr(1) + "\xc2")) << length;
        }
    }
}

TEST(ControlChars, AppendKeepsWhatIsThere) {
    std::string out = "> ";
    append_escaped(out,
                   "a\x1b"
                   "b");
    EXPECT_EQ(out, "> a^[b");
}

}  // namespace
}  // namespace tessly::core
