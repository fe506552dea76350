#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"

namespace tessly::app {

// Parses `args` (without the program name) into the `Cli` to run. Empty when
// the parser answered the request itself: help and version go to `out` (exit
// status 0). A syntax error throws UsageError with its usage line (status 2).
std::optional<Cli> parse_command_line(const std::vector<std::string>& args, std::ostream& out);

}  // namespace tessly::app
