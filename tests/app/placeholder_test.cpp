/*
 * A test that passes whenever the app test binary links.
 */
#include <gtest/gtest.h>

TEST(App, Links) { SUCCEED(); }
