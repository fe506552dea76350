#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessly::app {

// The log file `read` and `tail` open for FILE: an absolute name as given, a relative one as
// given when it exists here and in the log directory `dir` otherwise (so `read
// freeswitch.log.1` works from anywhere); without FILE, the active log in `dir`.
std::filesystem::path log_path(const std::string& dir, const std::optional<std::string>& file);

}  // namespace tessly::app
