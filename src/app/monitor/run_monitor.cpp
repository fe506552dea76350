#include "app/monitor/run_monitor.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/diagnostics.h"
#include "app/error.h"
#include "app/monitor/actions.h"
#include "app/monitor/call_table.h"
#include "app/monitor/config.h"
#include "app/monitor/monitor_sources.h"
#include "app/monitor/reader.h"
#include "app/monitor/screen.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

// Ends the process without running static destructors: the reader thread
// may still be reading and logging, and nothing it holds needs cleaning up.
[[noreturn]] void end_process(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

// Messages name files and quote configuration values, which may hold control characters.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "tessly: " << core::escape_control_chars(message) << '\n';
    end_process(1);
}

// The live screen over a running reader; returns only by ending the process.
// Diagnostics are held from before the reader starts until the terminal is
// given back (when standard error is the screen too).
[[noreturn]] void run_live(const std::string& log_dir, const MonitorArgs& args,
                           const Config& config, UpdateReceiver updates, ForgetSender forget,
                           bool hold) {
    std::unique_ptr<Terminal> terminal;
    try {
        terminal = Terminal::start();
    } catch (const std::exception& e) {
        if (hold) release_diagnostics();
        fail(e.what());
    }

    const ContextFilter filter =
        args.context ? parse_context_filter(*args.context) : ContextFilter{};
    CallTable table(filter, std::move(forget),
                    linger_of_seconds(config.monitor.hangup_linger_seconds));
    ScreenState state;
    KeyOutcome outcome;
    try {
        outcome = run_screen(*terminal, table, state, updates, config.tools);
    } catch (const std::exception& e) {
        terminal->end();
        if (hold) release_diagnostics();
        fail(e.what());
    }

    // The row under the cursor in the table, for the search's start date.
    std::optional<std::string> start_date;
    const std::size_t g = table.selected_index();
    if (g < table.size()) start_date = start_date_of(table.row(g).started_at);
    state.mode = PopupMode::Table;
    terminal->end();
    if (hold) release_diagnostics();
    if (outcome.kind == KeyOutcome::Kind::Quit) end_process(0);

    try {
        exec_action(action_command(config.tools, outcome.action, outcome.uuid, log_dir, start_date,
                                   outcome.action < kBuiltinActions ? self_path() : ""));
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

}  // namespace

void run_live_monitor(const std::string& log_dir, const std::filesystem::path& active,
                      const MonitorArgs& args) {
    const Config config = load_config(args.config);
    if (auto missing = check_active_log(active)) throw Error(*missing);
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw Error("monitor needs a terminal (use --dump for a one-shot table)");

    auto [update_sender, update_receiver] = Channel<RowUpdate>::make();
    auto [forget_sender, forget_receiver] = Channel<std::string>::make();
    const bool hold = ::isatty(STDERR_FILENO);
    if (hold) hold_diagnostics();
    try {
        start_reader(log_dir, active, std::move(update_sender), std::move(forget_receiver));
    } catch (...) {
        if (hold) release_diagnostics();
        throw;
    }
    run_live(log_dir, args, config, std::move(update_receiver), std::move(forget_sender), hold);
}

}  // namespace tessly::app
