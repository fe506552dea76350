#pragma once

#include <filesystem>
#include <string>

#include "app/cli/cli.h"

namespace tessly::app {

// The live screen of `tessly monitor` over `active_log`, until the user quits
// or an action replaces the process. Errors are thrown as Error before the
// reader thread starts. Once it runs, the process ends here (the thread is
// never joined): errors are printed as "tessly: ..." and the status is 1, a
// quit ends with 0.
[[noreturn]] void run_live_monitor(const std::string& log_dir,
                                   const std::filesystem::path& active_log,
                                   const MonitorArgs& args);

}  // namespace tessly::app
