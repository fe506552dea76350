/*
 * Tests the date filter's bounds: bound_key widens a partial stamp to its first or last second
 * from a template, is_valid_bound accepts only in-range stamp prefixes, invalid_bound_message
 * quotes bad input with control characters made visible, and select_by_date keeps the files that
 * may hold lines between two optional bounds.
 */
#include "app/files/date_range.h"

#include <gtest/gtest.h>

namespace tessly::app {
namespace {

// bound_key validates nothing: an empty piece, as the day of "2024-03--07", comes from the
// template, pieces past the sixth are dropped, and text that is no date is kept as the year.
TEST(BoundKey, FillsMissingPiecesFromTheTemplate) {
    struct Case {
        std::string_view bound;
        std::string_view lower, upper;
    } cases[] = {
        {"2024", "2024-01-01-00-00-00", "2024-12-31-23-59-59"},
        {"2024-03-05T14:07", "2024-03-05-14-07-00", "2024-03-05-14-07-59"},
        {"2024-03-05 14", "2024-03-05-14-00-00", "2024-03-05-14-59-59"},
        {"2024-02", "2024-02-01-00-00-00", "2024-02-31-23-59-59"},
        {"2024-03-05-", "2024-03-05-00-00-00", "2024-03-05-23-59-59"},
        {"2024-03--07", "2024-03-01-07-00-00", "2024-03-31-07-59-59"},
        {"2024-03-05-14-07-09-99", "2024-03-05-14-07-09", "2024-03-05-14-07-09"},
        {"", "0000-01-01-00-00-00", "9999-12-31-23-59-59"},
        {"yesterday", "yesterday-01-01-00-00-00", "yesterday-12-31-23-59-59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bound_key(c.bound, BoundSide::Lower), c.lower) << c.bound;
        EXPECT_EQ(bound_key(c.bound, BoundSide::Upper), c.upper) << c.bound;
    }
}

// Fields must be zero-padded and in range (hour 00-23, minute and second 00-59), while a trailing
// separator or an empty day still passes.
TEST(IsValidBound, AcceptsEveryPrefixOfAStampAndRefusesTheRest) {
    const std::string_view valid[] = {
        "2024",
        "2024-03",
        "2024-03-05",
        "2024-03-05T14",
        "2024-03-05 14:07",
        "2024-03-05T14:07:09",
        "2024-03-05-14-07-09",
        "2024-03-05-",
        "2024-03--07",
        "2024-03-05T",
        "0000-01-01",
        "2024-12-31 23:59:59",
        "2024-02-31",  // no calendar check, as in stamps
    };
    for (auto v : valid) EXPECT_TRUE(is_valid_bound(v)) << v;
    const std::string_view invalid[] = {
        "",
        "-",
        "2020/01/01",
        "2024-13-01",
        "2024-00-01",
        "2024-03-00",
        "2024-03-32",
        "2024-03-05 24",
        "2024-03-05 25:00",
        "2024-03-05 14:60",
        "2024-03-05 14:07:60",
        "yesterday",
        "24-03-05",
        "2024-3-5",
        "20240",
        "2024-03-05t14",
        "2024-03-05 14:07:09.5",
        "2024-03-05-14-07-09-99",
        "2024-03-05 14:7",
        "+024",
        "２０２４",
    };
    for (auto v : invalid) EXPECT_FALSE(is_valid_bound(v)) << v;
}

// The escape byte is shown as ^[, so the message carries no raw control byte.
TEST(IsValidBound, TheMessageNamesTheValueWithItsControlCharactersVisible) {
    EXPECT_EQ(invalid_bound_message("2024/\x1b[2J"),
              "invalid date: 2024/^[[2J (expected YYYY-MM-DD, optionally followed by hh, hh:mm or "
              "hh:mm:ss, for example 2024-03-05T14:07)");
}

// X has no stamp, and A, B and C are stamped ten days apart.
std::vector<std::string> select(const std::optional<std::string>& from,
                                const std::optional<std::string>& until) {
    const std::vector<LogFile> files = {
        {"X", std::nullopt, 0},
        {"A", "2024-01-10-00-00-00", 0},
        {"B", "2024-01-20-00-00-00", 0},
        {"C", "2024-01-30-00-00-00", 0},
    };
    std::vector<std::string> out;
    for (const auto& f : select_by_date(files, from, until)) out.push_back(f.path.string());
    return out;
}

using Names = std::vector<std::string>;

TEST(SelectByDate, KeepsTheFileThatCoversEachBound) {
    EXPECT_EQ(select(std::nullopt, std::nullopt), (Names{"X", "A", "B", "C"}));
    // B is the first file stamped after the bound: it holds the lines up to it.
    EXPECT_EQ(select(std::nullopt, "2024-01-15"), (Names{"X", "A", "B"}));
    // A is dropped: its successor B already starts before the bound.
    EXPECT_EQ(select("2024-01-25", std::nullopt), (Names{"X", "B", "C"}));
    // The lower key 2024-02-01-00-00-00 follows all three stamps, so only the unstamped X is left.
    EXPECT_EQ(select("2024-02", std::nullopt), (Names{"X"}));
    // B's stamp is not before 2024-01-12, so A stays, and the upper bound drops C as in the
    // until-only case.
    EXPECT_EQ(select("2024-01-12", "2024-01-15"), (Names{"X", "A", "B"}));
    // The upper key 2023-12-31-23-59-59 precedes every stamp, so A, the first file stamped after
    // it, is the only stamped file kept.
    EXPECT_EQ(select(std::nullopt, "2023"), (Names{"X", "A"}));
}

// A file without a stamp is kept even when both bounds lie past it.
TEST(SelectByDate, TheActiveLogAloneIsAlwaysSelected) {
    const std::vector<LogFile> files = {{"freeswitch.log", std::nullopt, 3}};
    EXPECT_EQ(select_by_date(files, "2030", "2031").size(), 1u);
}

}  // namespace
}  // namespace tessly::app
