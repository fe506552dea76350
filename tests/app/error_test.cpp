#include "app/error.h"

#include <gtest/gtest.h>

namespace tessly::app {
namespace {

// A library's own exception text reaches the user only inside the internal-error sentence,
// and a text carrying control characters (a path from the log directory) is made visible.
TEST(InternalErrorMessage, WrapsTheLibraryTextAndEscapesIt) {
    EXPECT_EQ(internal_error_message("std::bad_alloc"),
              "tessly: internal error: std::bad_alloc; please report it with the command line");
    const std::string shown = internal_error_message("open \x1b[2Jlog");
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_NE(shown.find("open "), std::string::npos) << shown;
}

}  // namespace
}  // namespace tessly::app
