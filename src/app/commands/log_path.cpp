#include "app/commands/log_path.h"

namespace tessly::app {

namespace fs = std::filesystem;

fs::path log_path(const std::string& dir, const std::optional<std::string>& file) {
    if (!file) return fs::path(dir) / "freeswitch.log";
    const fs::path path(*file);
    if (path.is_absolute()) return path;
    // Here is a name that is here, a broken or looping link included, or that cannot be looked
    // up (a directory without permission): the file meant, whose opening then says what is wrong.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    const bool missing =
        ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    if (fs::exists(status) || (ec && !missing)) return path;
    return fs::path(dir) / path;
}

}  // namespace tessly::app
