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

TEST(ControlChars, AppendKeepsWhatIsThere) {
    std::string out = "> ";
    append_escaped(out,
                   "a\x1b"
                   "b");
    EXPECT_EQ(out, "> a^[b");
}

}  // namespace
}  // namespace tessly::core
