#include "app/start.h"

#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "app/cli/completions.h"
#include "app/cli/date_completion.h"
#include "app/cli/option_table.h"
#include "app/cli/parser.h"
#include "app/diagnostics.h"
#include "app/error.h"
#include "app/files/list_command.h"
#include "app/monitor/run_monitor.h"
#include "app/output/output_sink.h"
#include "app/query/query_driver.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

// The pager serves commands whose output an operator reads page by page.
bool wants_pager(const Cli& cli) {
    const bool pageable = cli.command == Command::List || cli.command == Command::Search ||
                          cli.command == Command::Read;
    return cli.pager && pageable && ::isatty(STDOUT_FILENO);
}

void run_command(Cli& cli, OutputSink& out) {
    switch (cli.command) {
        case Command::List:
            list_command(cli.dir, out);
            return;
        case Command::Completions: {
            Cli scratch;
            out.write(completion_script(cli.shell, program_spec(scratch)));
            return;
        }
        case Command::DateCandidates:
            write_date_candidates(cli.dir, cli.date_word, out);
            return;
        case Command::Search:
        case Command::Read:
        case Command::Tail:
            run_query(cli, out);
            return;
        case Command::Monitor:
            run_monitor(cli.dir, cli.monitor, out);
            return;
    }
}

}  // namespace

int start(int argc, char** argv) {
    // A closed pipe shows up as EPIPE on write, which ends the command quietly.
    ::signal(SIGPIPE, SIG_IGN);
    init_diagnostics();

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParseResult parsed = parse_command_line(args, std::cout, std::cerr);
    std::cout.flush();
    if (!parsed.cli) return parsed.exit_status;
    Cli& cli = *parsed.cli;

    OutputSink out = wants_pager(cli) ? OutputSink::deferred_pager() : OutputSink::to_stdout();
    int status = 0;
    try {
        run_command(cli, out);
        out.flush();
    } catch (const BrokenPipe&) {
        status = 0;
    } catch (const InputFailed&) {
        status = 1;
    } catch (const UsageError&) {
        status = 2;
    } catch (const Error& e) {
        // Error texts name files and quote values, which may hold control characters.
        std::cerr << "tessly: " << core::escape_control_chars(e.what()) << '\n';
        status = 1;
    } catch (const std::exception& e) {
        std::cerr << internal_error_message(e.what()) << '\n';
        status = 1;
    }
    out.finish();
    return status;
}

}  // namespace tessly::app
