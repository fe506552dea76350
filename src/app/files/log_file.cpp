/*
 * Finds the FreeSWITCH log files in a directory with each file's rotation stamp, size and
 * modification time. rotation_stamp checks the fixed-width stamp after the name's prefix.
 * discover_log_files keeps entries whose names are valid UTF-8 and begin with the log's name,
 * skips all but regular files, and orders unstamped files before stamped ones, which are sorted by
 * stamp.
 */
#include "app/files/log_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "app/error.h"
#include "core/decode.h"
#include "core/text/ascii.h"

namespace tessly::app {
namespace {

constexpr std::string_view kLogName = "freeswitch.log";

// The operator needs to know which path failed, not only why.
[[noreturn]] void fail(const std::filesystem::path& path, int errnum) {
    throw Error(path.string() + ": " + os_error(errnum));
}

}  // namespace

std::optional<std::string> rotation_stamp(std::string_view name) {
    constexpr std::string_view prefix = "freeswitch.log.";
    // 34 is the 15-byte prefix plus the 19-byte stamp; anything after the stamp, such as .xz, is
    // not checked.
    if (name.size() < 34 || name.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view stamp = name.substr(15, 19);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        // Positions 4, 7, 10, 13 and 16 hold the dashes of YYYY-MM-DD-hh-mm-ss; every other
        // position must be a digit.
        const bool dash = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (dash ? stamp[i] != '-' : !core::is_ascii_digit(stamp[i])) return std::nullopt;
    }
    return std::string(stamp);
}

std::vector<LogFile> discover_log_files(const std::filesystem::path& dir) {
    std::unique_ptr<DIR, int (*)(DIR*)> handle(::opendir(dir.c_str()), ::closedir);
    if (!handle) fail(dir, errno);
    std::vector<LogFile> files;
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared first to tell the
        // two apart.
        errno = 0;
        const dirent* entry = ::readdir(handle.get());
        if (!entry) {
            if (errno != 0) fail(dir, errno);
            break;
        }
        const std::string_view name = entry->d_name;
        if (!core::is_valid_utf8(name) || name.size() < kLogName.size() ||
            name.substr(0, kLogName.size()) != kLogName)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(handle.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            fail(dir / name, errno);
        // With AT_SYMLINK_NOFOLLOW the link itself is examined, so a symbolic link is never a
        // regular file here.
        if (!S_ISREG(st.st_mode)) continue;  // symbolic links included
        const std::int64_t modified =
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        files.push_back(
            {dir / name, rotation_stamp(name), static_cast<std::uint64_t>(st.st_size), modified});
    }
    std::stable_sort(files.begin(), files.end(), [](const LogFile& a, const LogFile& b) {
        // An empty optional compares less than any stamp, and the stable sort keeps directory
        // order among equal keys, such as several unstamped files.
        return a.stamp < b.stamp;  // an absent stamp sorts first
    });
    return files;
}

}  // namespace tessly::app
