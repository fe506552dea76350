#pragma once

#include <string>

#include "app/cli/cli.h"

namespace tessly::app {

class OutputSink;

// `tessly monitor`: with --dump the call table once on `out`; otherwise the
// live screen until the user quits or an action replaces the process.
// Errors are thrown as Error before the reader thread starts. Once it runs,
// the process ends here (the thread is never joined): errors are printed
// as "tessly: ..." and the status is 1, a quit ends with 0.
void run_monitor(const std::string& log_dir, const MonitorArgs& args, OutputSink& out);

}  // namespace tessly::app
