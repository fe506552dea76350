#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"

namespace tessly::app {

// The result of parsing a command line: the `Cli` to run, or the exit status
// of a request that was answered by the parser itself (help, version: 0) or
// rejected by it (a syntax error: 2).
struct ParseResult {
    std::optional<Cli> cli;
    int exit_status = 0;
};

// Parses `args` (without the program name). Help and version go to `out`,
// errors with a usage line to `err`.
ParseResult parse_command_line(const std::vector<std::string>& args, std::ostream& out,
                               std::ostream& err);

}  // namespace tessly::app
