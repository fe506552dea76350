/*
 * Resolves the active log from cli.dir and the monitor file option, then either dumps the call
 * table once to out or hands over to the live monitor.
 */
#include "app/commands/monitor_command.h"

#include "app/monitor/dump.h"
#include "app/monitor/monitor_sources.h"
#include "app/monitor/run_monitor.h"

namespace tessly::app {

void monitor_command(const Cli& cli, OutputSink& out) {
    const std::filesystem::path active = active_log_path(cli.dir, cli.monitor.file);
    if (cli.monitor.dump) {
        run_dump(cli.dir, active, cli.monitor.context, out);
        return;
    }
    run_live_monitor(cli.dir, active, cli.monitor);
}

}  // namespace tessly::app
