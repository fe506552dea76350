#pragma once

#include <string_view>

namespace tessly::app {

// The short hash of the git commit the program was built from, or empty when the build did not
// come from a git checkout. The build writes its definition.
std::string_view build_commit();

// The version as `--version` prints it after the program name: "0.14.3 (abc1234)", or just
// "0.14.3" for a build outside git.
std::string_view version_text();

}  // namespace tessly::app
