/*
 * Checks that kAllLevels lists each Level in strictly increasing severity, that every name parses
 * back to its level, that level_names joins the names with ", " in that same order, and that
 * parse_level folds ASCII case only.
 */
#include "core/level.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tessly::core::kAllLevels;
using tessly::core::Level;
using tessly::core::level_name;
using tessly::core::level_names;
using tessly::core::parse_level;

TEST(Level, NamesRoundTripInSeverityOrder) {
    std::string joined;
    for (std::size_t i = 0; i < kAllLevels.size(); ++i) {
        if (i > 0) {
            joined += ", ";
            EXPECT_LT(kAllLevels[i - 1], kAllLevels[i]);
        }
        joined += level_name(kAllLevels[i]);
        EXPECT_EQ(parse_level(level_name(kAllLevels[i])), kAllLevels[i]);
    }
    EXPECT_EQ(joined, level_names());
    EXPECT_EQ(level_names(), "debug, info, notice, warning, err, crit, alert, console");
}

TEST(Level, ParseFoldsAsciiCaseOnly) {
    EXPECT_EQ(parse_level("DEBUG"), Level::Debug);
    EXPECT_EQ(parse_level("Warning"), Level::Warning);
    EXPECT_EQ(parse_level("ERR"), Level::Err);
    EXPECT_EQ(parse_level("CoNsOlE"), Level::Console);
    // Aliases, padded or extended names, empty text and a non-ASCII first character are all
    // rejected rather than approximated.
    for (const char* bad : {"error", "warn", "err ", " err", "", "debugx", "\xc4\xb0nfo"}) {
        EXPECT_EQ(parse_level(bad), std::nullopt) << bad;
    }
}

}  // namespace
