#pragma once

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// `tessly monitor`: with --dump the call table once on `out`; otherwise the live screen
// (`run_live_monitor`), which ends the process.
void monitor_command(const Cli& cli, OutputSink& out);

}  // namespace tessly::app
