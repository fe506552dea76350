#pragma once

#include <iosfwd>

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// Runs the parsed command: its output goes to `out`, its notes, questions and summaries to
// `notes`. Errors are thrown (Error, UsageError, InputFailed; BrokenPipe when the output went
// away) for the entry point to report once.
void run_command(const Cli& cli, OutputSink& out, std::ostream& notes);

}  // namespace tessly::app
