/*
 * Chooses and opens the files the monitor reads: at most one rotated file as history, then the
 * active log through the caller's opener. A failure in the history is logged as a warning and
 * leaves the history out. A failure of the active log empties the list and returns an error string
 * instead. check_active_log and active_log_path let callers find and report a missing log before
 * anything is opened.
 */
#include "app/monitor/monitor_sources.h"

#include <sys/stat.h>

#include <cerrno>

#include "app/diagnostics.h"
#include "app/error.h"
#include "app/files/file_lines.h"
#include "app/files/log_file.h"
#include "core/decode.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

// The name shown is the file name alone, decoded for display. It is copied out of `storage` before
// that buffer goes away.
std::string display_name(const fs::path& path) {
    std::string storage;
    return std::string(core::decode_line(path.filename().native(), storage).text);
}

// The newest file with a rotation stamp, unless it is the active log itself.
std::optional<fs::path> newest_rotated(const fs::path& dir, const fs::path& active_log) {
    std::vector<LogFile> files;
    try {
        files = discover_log_files(dir);
    } catch (const Error& e) {
        logger("tessly::monitor::reader")
            ->warn("skipping rotated history: discovery in {} failed: {}", dir.string(), e.what());
        return std::nullopt;
    }
    // The walk starts from the end of the discovered list and stops at the first file with a
    // stamp; unstamped files are passed over.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (!it->stamp) continue;
        std::error_code ec;
        // If that file is the active log itself, there is no history at all; an older file is not
        // tried. A failed comparison counts as not the same file.
        if (fs::equivalent(it->path, active_log, ec)) return std::nullopt;
        return it->path;
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path active_log_path(const std::string& dir,
                                      const std::optional<std::string>& file) {
    if (file) return fs::path(*file);
    return fs::path(dir) / "freeswitch.log";
}

std::optional<std::string> check_active_log(const std::filesystem::path& active_log) {
    struct stat st;
    if (::stat(active_log.c_str(), &st) == 0) return std::nullopt;
    // A link loop or a directory without permission is there, but cannot be read: say why.
    if (errno != ENOENT && errno != ENOTDIR) return active_log.string() + ": " + os_error(errno);
    return active_log.string() + ": not found";
}

MonitorSources monitor_sources(const std::filesystem::path& dir,
                               const std::filesystem::path& active_log,
                               const ActiveLogOpener& open_active) {
    MonitorSources out;
    if (const auto history = newest_rotated(dir, active_log)) {
        Opened<FileLines> opened = open_lines(*history);
        if (opened) {
            out.sources.push_back({display_name(*history), std::move(opened.value)});
        } else {
            logger("tessly::monitor::reader")
                ->warn("skipping rotated history {}: open failed: {}", history->string(),
                       opened.error);
        }
    }
    Opened<LogSource> active = open_active(active_log);
    if (!active) {
        // The history is dropped too, so a caller never reads history without the active log that
        // follows it.
        out.sources.clear();
        out.error = active_log.string() + ": " + active.error;
        return out;
    }
    out.sources.push_back({display_name(active_log), std::move(active.value)});
    return out;
}

}  // namespace tessly::app
