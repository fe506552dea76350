#pragma once

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// `tessly __complete-date`, the hidden command behind the completion scripts: the dates a
// shell offers for the word being typed (`date_candidates`), from the rotation stamps of the
// files in the log directory, one a line.
void complete_date_command(const Cli& cli, OutputSink& out);

}  // namespace tessly::app
