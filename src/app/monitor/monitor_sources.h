#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/files/log_source.h"
#include "app/files/opened.h"

namespace tessly::app {

// One input of the monitor and the name it is known by.
struct MonitorSource {
    std::string name;
    std::unique_ptr<LogSource> lines;
};

// Opens the active log: read once for `--dump`, replayed and followed live.
using ActiveLogOpener = std::function<Opened<LogSource>(const std::filesystem::path&)>;

struct MonitorSources {
    std::vector<MonitorSource> sources;  // empty on failure
    std::string error;                   // "{path}: {reason}" when the active log failed
};

// What the monitor reads: the newest rotated file of `dir` as the only
// history (a call in progress most likely began there), then the active
// log. History problems are warnings; the active log must open.
MonitorSources monitor_sources(const std::filesystem::path& dir,
                               const std::filesystem::path& active_log,
                               const ActiveLogOpener& open_active);

// "{path}: not found" unless the active log's metadata can be read; "{path}: {reason}" when it
// is there but cannot be looked at (a link loop, no permission).
std::optional<std::string> check_active_log(const std::filesystem::path& active_log);

// The active log: FILE when given, else freeswitch.log in the log directory.
std::filesystem::path active_log_path(const std::string& dir,
                                      const std::optional<std::string>& file);

}  // namespace tessly::app
