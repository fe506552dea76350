#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessly::app {

// One log file of the log directory. FreeSWITCH's mod_logfile writes
// freeswitch.log and, on rotation, renames it to freeswitch.log.<stamp> where
// the stamp is the rotation time YYYY-MM-DD-hh-mm-ss; old files may be xz'ed.
struct LogFile {
    std::filesystem::path path;
    std::optional<std::string> stamp;  // absent for the active log
    std::uint64_t size = 0;            // as on disk (compressed size for .xz)
    std::int64_t modified_ns = 0;      // last modification, nanoseconds since the epoch
};

// The 19-byte rotation stamp in a file name such as
// freeswitch.log.2024-03-05-14-07-09.xz, or nothing.
std::optional<std::string> rotation_stamp(std::string_view name);

// The log files of `dir`, files without a stamp first, then by stamp. Throws
// Error with the system's message when the directory or an entry's metadata
// cannot be read. A file that is gone before its metadata is read (rotated
// away meanwhile) is left out.
std::vector<LogFile> discover_log_files(const std::filesystem::path& dir);

}  // namespace tessly::app
