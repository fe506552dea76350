#include "app/start.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "app/cli/parser.h"
#include "app/commands/run_command.h"
#include "app/diagnostics.h"
#include "app/error.h"
#include "app/output/output_sink.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

// The pager serves commands whose output an operator reads page by page.
bool wants_pager(const Cli& cli) {
    // JSON Lines are for other programs, not for reading page by page.
    const bool json = (cli.command == Command::Search && cli.search.filter.json) ||
                      (cli.command == Command::Read && cli.read.filter.json);
    const bool pageable = !json && (cli.command == Command::List ||
                                    cli.command == Command::Search || cli.command == Command::Read);
    return cli.pager && pageable && ::isatty(STDOUT_FILENO);
}

}  // namespace

int start(int argc, char** argv) {
    // A closed pipe shows up as EPIPE on write, which ends the command quietly.
    ::signal(SIGPIPE, SIG_IGN);
    init_diagnostics();

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::optional<Cli> cli;
    try {
        cli = parse_command_line(args, std::cout);
    } catch (const UsageError& e) {
        print_usage_error(std::cerr, e);
        return e.status();
    }
    std::cout.flush();
    if (!cli) return 0;

    OutputSink out = wants_pager(*cli) ? OutputSink::deferred_pager() : OutputSink::to_stdout();
    int status = 0;
    try {
        run_command(*cli, out, std::cerr);
        out.flush();
    } catch (const BrokenPipe&) {
        status = 0;
    } catch (const InputFailed&) {
        status = 1;
    } catch (const UsageError& e) {
        print_usage_error(std::cerr, e);
        status = e.status();
    } catch (const Error& e) {
        // Error texts name files and quote values, which may hold control characters.
        std::cerr << "tessly: " << core::escape_control_chars(e.what()) << '\n';
        status = 1;
    } catch (const std::filesystem::filesystem_error& e) {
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
