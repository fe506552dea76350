#pragma once

#include <string_view>

namespace tessly::app {

// Whether `s` is well-formed UTF-8 (file names, environment values).
bool is_valid_utf8(std::string_view s);

}  // namespace tessly::app
