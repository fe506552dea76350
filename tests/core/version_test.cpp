#include "core/version.h"

#include <gtest/gtest.h>

TEST(Version, IsTheReleasedOne) {
    EXPECT_EQ(tessly::core::version(), "0.14.3");
}
