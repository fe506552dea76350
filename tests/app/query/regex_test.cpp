#include "app/query/regex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tessly::app::Regex;

Regex compile(std::string_view pattern, Regex::Case c = Regex::Case::Sensitive) {
    auto built = Regex::compile(pattern, c);
    if (auto* error = std::get_if<std::string>(&built)) ADD_FAILURE() << pattern << ": " << *error;
    return std::get<Regex>(std::move(built));
}

std::string error_of(std::string_view pattern) {
    auto built = Regex::compile(pattern);
    if (!std::holds_alternative<std::string>(built)) return "(compiled)";
    return std::get<std::string>(built);
}

std::string nested(int depth) {
    return std::string(depth, '(') + "a" + std::string(depth, ')');
}

TEST(Regex, CaseSensitiveUnanchoredAndUnicode) {
    const Regex invite = compile("INVITE");
    EXPECT_TRUE(invite.found_in("Sending INVITE to sip:1000@pbx"));
    EXPECT_FALSE(invite.found_in("Sending invite to sip:1000@pbx"));

    const Regex probe = compile("INVITE", Regex::Case::Insensitive);
    EXPECT_TRUE(probe.found_in("sending invite"));

    // UTF-8 aware: "." is one character, not one byte, and the probe folds beyond ASCII.
    EXPECT_TRUE(compile("^caf.$").found_in("caf\xc3\xa9"));
    EXPECT_TRUE(
        compile("\xc3\xa9t\xc3\xa9", Regex::Case::Insensitive).found_in("\xc3\x89T\xc3\x89"));
}

TEST(Regex, RefusalsCarryTheEnginesText) {
    EXPECT_EQ(error_of("(a)\\1"), "invalid escape sequence: \\1");  // no backreferences
    EXPECT_EQ(error_of("(?=a)"), "invalid perl operator: (?=");     // no look-around
    EXPECT_EQ(error_of("foo("), "missing ): foo(");
    // A program beyond the 10 MiB budget.
    EXPECT_EQ(error_of("\\pL{1000}"), "pattern too large - compile failed");
    EXPECT_EQ(error_of("\\pL{100}"), "(compiled)");
}

TEST(Regex, NestingLimitIs250) {
    EXPECT_TRUE(compile(nested(250)).found_in("a"));
    EXPECT_EQ(error_of(nested(251)),
              "nesting too deep: more than 250 levels of groups and classes");
    EXPECT_EQ(error_of("[a]" + nested(250)), "(compiled)");
    EXPECT_NE(error_of(std::string(250, '(') + "[a]" + std::string(250, ')')), "(compiled)");
    // Far beyond the limit the answer is the same (and quick): the count stops early.
    EXPECT_NE(error_of(nested(100000)), "(compiled)");
}

TEST(Regex, NestingDepthSkipsEscapesClassesAndQuotes) {
    struct Case {
        std::string_view pattern;
        int depth;
    };
    const Case cases[] = {
        {"abc", 0},           {"(a)(b)", 1},
        {"((a)|(b))", 2},     {"\\(\\(a\\)", 0},     // escaped parentheses
        {"[(][(]", 1},                               // parentheses inside a class
        {"[]()]", 1},                                // "]" first in a class is a literal
        {"[^]((]", 1},        {"[[:alpha:]((]", 1},  // a POSIX class does not end the class
        {"[\\]((]", 1},                              // nor does an escaped "]"
        {"\\Q((((\\E(a)", 1},                        // quoted text
        {"(a[b(])", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tessly::app::regex_nesting_depth(c.pattern, 250), c.depth) << c.pattern;
    }
}

}  // namespace
