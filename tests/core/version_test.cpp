#include "core/version.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

// The build passes the project's version in; it is a plain MAJOR.MINOR.PATCH, which the Debian
// package and the man page take as theirs.
TEST(Version, IsTheProjectsDottedVersion) {
    EXPECT_TRUE(std::regex_match(std::string(tessly::core::version()),
                                 std::regex(R"([0-9]+\.[0-9]+\.[0-9]+)")))
        << tessly::core::version();
}
