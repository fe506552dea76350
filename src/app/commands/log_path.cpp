#include "app/commands/log_path.h"

namespace tessly::app {

namespace fs = std::filesystem;

fs::path log_path(const std::string& dir, const std::optional<std::string>& file) {
    if (!file) return fs::path(dir) / "freeswitch.log";
    const fs::path path(*file);
    if (path.is_absolute()) return path;
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    return fs::path(dir) / path;
}

}  // namespace tessly::app
