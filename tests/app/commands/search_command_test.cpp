/*
 * Tests for confirm_threshold, which turns a TESSLY_CONFIRM_SIZE value into a byte count: unset
 * means 1 GiB, and a bad value throws a UsageError with status 2 whose printed text names the
 * variable, its value and the reason.
 */
#include "app/commands/search_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/error.h"

namespace tessly::app {
namespace {

TEST(ConfirmThreshold, ParsesByteCounts) {
    // A null pointer stands for the unset variable: 1 << 30 is 1073741824 bytes.
    EXPECT_EQ(confirm_threshold(nullptr), 1ull << 30);
    EXPECT_EQ(confirm_threshold("0"), 0u);
    EXPECT_EQ(confirm_threshold("+2048"), 2048u);
    const std::pair<const char*, std::string_view> bad[] = {
        {"", "cannot parse integer from empty string"},
        {"1k", "invalid digit found in string"},
        {"-1", "invalid digit found in string"},
        {"99999999999999999999", "number too large to fit in target type"},
    };
    for (const auto& [value, error] : bad) {
        std::ostringstream err;
        try {
            confirm_threshold(value);
            // Reaching here means the bad value was accepted without a throw.
            ADD_FAILURE() << value;
        } catch (const UsageError& e) {
            EXPECT_EQ(e.status(), 2);
            print_usage_error(err, e);
        }
        EXPECT_EQ(err.str(), "tessly: TESSLY_CONFIRM_SIZE=" + std::string(value) +
                                 " is not a byte count: " + std::string(error) + "\n");
    }
}

}  // namespace
}  // namespace tessly::app
