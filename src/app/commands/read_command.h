#pragma once

#include <iosfwd>

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// `tessly read`: one file (or standard input) scanned with the filter; with --related, a first
// pass over the file finds the legs. The kept-out notes and the summaries go to `notes`.
void read_command(const Cli& cli, OutputSink& out, std::ostream& notes);

}  // namespace tessly::app
