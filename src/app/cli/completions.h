#pragma once

#include <string>
#include <string_view>

#include "app/cli/option_table.h"

namespace tessly::app {

// The completion script for `shell` (bash, elvish, fish, powershell, zsh),
// generated from the same table the parser is built from.
std::string completion_script(std::string_view shell, const ProgramSpec& program);

}  // namespace tessly::app
