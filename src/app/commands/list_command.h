#pragma once

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// `tessly list`: one line per log file of the log directory with its date label, size and name.
void list_command(const Cli& cli, OutputSink& out);

}  // namespace tessly::app
