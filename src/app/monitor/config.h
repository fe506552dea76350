#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessly::app {

// An action offered for a call leg: `command` is a shell command line in
// which every "{{uuid}}" stands for the chosen leg's UUID.
struct Tool {
    std::string name;
    std::string command;
    bool operator==(const Tool&) const = default;
};

struct MonitorConfig {
    // How long an ended call stays in the table, in seconds of monitor time.
    std::uint64_t hangup_linger_seconds = 3600;
    bool operator==(const MonitorConfig&) const = default;
};

// tessly/config.yaml:
//
//   monitor:
//     hangup_linger_seconds: 30
//   tools:
//     - name: sngrep
//       command: sngrep -c {{uuid}}
//
// Every key may be left out; unknown keys are ignored.
struct Config {
    MonitorConfig monitor;
    std::vector<Tool> tools;
    bool operator==(const Config&) const = default;
};

// The configuration file to read: `explicit_path` (--config, or
// TESSLY_CONFIG through its default) as given, else TESSLY_CONFIG, else the
// first of $XDG_CONFIG_HOME/tessly/config.yaml,
// $HOME/.config/tessly/config.yaml and /etc/tessly/config.yaml that exists.
// Nothing: the defaults apply.
std::optional<std::filesystem::path> find_config(const std::optional<std::string>& explicit_path);

// Reads the configuration (the defaults without a file). Throws Error
// "{path}: {message}" for a file that cannot be read or does not fit.
Config load_config(const std::optional<std::string>& explicit_path);

// The same for text already read, `path` only naming it in errors.
Config parse_config(const std::string& text, const std::string& path);

}  // namespace tessly::app
