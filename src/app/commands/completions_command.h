#pragma once

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// `tessly completions SHELL`: the completion script for the shell, generated from the option
// table.
void completions_command(const Cli& cli, OutputSink& out);

}  // namespace tessly::app
