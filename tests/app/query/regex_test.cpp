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

// Programs whose DFA states could not fit the matcher's cache would be searched by RE2's NFA
// at minutes per megabyte: they are refused, the pattern named (cut after 80 bytes). Large
// programs below that limit compile and match.
TEST(Regex, ProgramsTooLargeForTheMatcherCacheAreRefused) {
    EXPECT_EQ(error_of("\\pL{300}"),
              "too large to search in reasonable time: \\pL{300} (it compiles to 357904 "
              "instructions, more than the 261614 that can be searched quickly); split it into "
              "several searches");
    const std::string long_pattern = "\\pL{300}" + std::string(100, 'a');
    EXPECT_NE(error_of(long_pattern).find("\\pL{300}" + std::string(72, 'a') + "\u2026 ("),
              std::string::npos)
        << error_of(long_pattern);

    EXPECT_TRUE(compile("\\pL{200}").found_in(std::string(200, 'x')));
    EXPECT_TRUE(compile(".{0,1000}x.{0,1000}y").found_in("a x b y c"));
    std::string alternatives;
    for (int i = 0; i < 10000; ++i) alternatives += (i ? "|w" : "w") + std::to_string(i * 7919);
    const Regex many = compile(alternatives);
    EXPECT_TRUE(many.found_in("caller w79190 hung up"));
    EXPECT_FALSE(many.found_in("caller w1 hung up"));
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
