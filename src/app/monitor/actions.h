#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/monitor/config.h"

namespace tessly::app {

// The two actions every call leg has, before the configured tools.
inline constexpr std::size_t kBuiltinActions = 2;

// The lines of the actions popup for `uuid`: search, tail, then one per tool.
std::vector<std::string> action_labels(const std::vector<Tool>& tools, std::string_view uuid);

// `command` with every "{{uuid}}" replaced by `uuid`, left to right.
std::string expand_command(std::string_view command, std::string_view uuid);

// "2024-03-05" from a row's start "2024-03-05 14:07:09.123456", when the
// first ten bytes make whole characters.
std::optional<std::string> start_date_of(std::string_view started_at);

// A command that replaces the monitor.
struct ActionCommand {
    std::string program;            // a path, or a name looked up on PATH
    std::vector<std::string> argv;  // argv[0] included
};

// What the action at `index` runs for `uuid`: this program (`self`) with
// search or tail, or a tool's command through "sh -c". A B-leg UUID comes
// from log text that a remote caller may shape, so a tool whose command
// holds "{{uuid}}" only runs with a value of the UUID shape; otherwise this
// throws Error "refusing to run {name}: {value} is not a UUID". The built-in
// actions pass the value as one argument, never through a shell.
ActionCommand action_command(const std::vector<Tool>& tools, std::size_t index,
                             std::string_view uuid, std::string_view log_dir,
                             const std::optional<std::string>& start_date, const std::string& self);

// The path of the running program. Throws Error when it cannot be found.
std::string self_path();

// Replaces the process with `command`, keeping the environment and the
// standard streams. Returns only by throwing Error.
[[noreturn]] void exec_action(const ActionCommand& command);

}  // namespace tessly::app
