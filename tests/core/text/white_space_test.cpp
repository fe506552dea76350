/*
 * Checks, for ASCII and multi-byte UTF-8 space characters, that the leading, trailing, whole-text
 * and trimming helpers all agree. Each length is in bytes, and 0 marks text that is not white
 * space.
 */
#include "core/text/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace tessly::core {
namespace {

TEST(WhiteSpace, EveryKindAtEitherEnd) {
    struct Case {
        std::string space;
        std::size_t length;  // 0: not white space
    };
    const Case cases[] = {
        {" ", 1},
        {"\t", 1},
        {"\r", 1},
        {"\v", 1},
        {"\xC2\x85", 2},
        {"\xC2\xA0", 2},
        {"\xE1\x9A\x80", 3},
        {"\xE2\x80\x80", 3},
        {"\xE2\x80\x8A", 3},
        {"\xE2\x80\xA8", 3},
        {"\xE2\x80\xAF", 3},
        {"\xE2\x81\x9F", 3},
        {"\xE3\x80\x80", 3},
        {"\xE2\x80\x8B", 0},  // U+200B, zero width, is not white space
        {"\xC2\xA1", 0},
        {"x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.space));
        // Only the space before "v=0" is counted, so a 3-byte character such as E3 80 80 gives 3.
        EXPECT_EQ(leading_white_space(c.space + "v=0"), c.length);
        EXPECT_EQ(trailing_white_space("v=0" + c.space), c.length);
        // Doubling the space checks that a run of several such characters still counts as white
        // space.
        EXPECT_EQ(is_white_space(c.space + c.space), c.length != 0);
        EXPECT_EQ(trim_white_space(c.space + "v=0" + c.space) == "v=0", c.length != 0);
    }
    // A text with no characters counts as white space.
    EXPECT_TRUE(is_white_space(""));
    // Trimming removes a mix of ASCII spaces and the 2-byte C2 A0, leaving nothing.
    EXPECT_EQ(trim_white_space(" \xC2\xA0 "), "");
}

}  // namespace
}  // namespace tessly::core
