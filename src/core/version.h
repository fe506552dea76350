#pragma once

#include <string_view>

namespace tessly::core {

// The program's version, as `--version` prints it.
std::string_view version();

}  // namespace tessly::core
