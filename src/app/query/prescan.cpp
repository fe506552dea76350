/*
 * Narrows a file list before a search by reading each file line by line for one literal needle and
 * dropping the files that lack it. prescan hands file indexes to up to 64 threads, the calling one
 * included, through an atomic counter. Each thread writes its verdict into that file's own flag,
 * so the kept files come back in list order. An open or read failure keeps the file, and a
 * progress line is redrawn on standard error when it is a terminal.
 */
#include "app/query/prescan.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include <fmt/core.h>

#include "app/diagnostics.h"
#include "app/files/byte_reader.h"
#include "app/query/needle.h"
#include "core/text/control_chars.h"
#include "core/uuid.h"

namespace tessly::app {

// The order sets precedence: PATTERN beats --fgrep, and zero or several --uuid values give no
// needle.
std::optional<std::string> prescan_needle(const SearchArgs& args) {
    if (args.pattern) return args.pattern;
    if (args.filter.fgrep) return args.filter.fgrep;
    if (args.filter.uuid.size() == 1) return args.filter.uuid.front();
    return std::nullopt;
}

// A whole UUID passes before the blank check; otherwise exactly one '@' with text on both sides is
// required, so "@host", "user@" and "a@b@c" are refused.
bool worth_prescanning(std::string_view needle) {
    if (core::is_uuid(needle)) return true;
    if (needle.find_first_of("\t\n\f\r ") != std::string_view::npos) return false;
    const auto at = needle.find('@');
    return at != std::string_view::npos && at > 0 && at + 1 < needle.size() &&
           needle.find('@', at + 1) == std::string_view::npos;
}

namespace {

bool contains(const LogFile& file, const NeedleMatcher& matcher) {
    auto log = logger("tessly::prescan");
    auto opened = open_reader(file.path);
    if (!opened) {
        // A file rotated away since the listing is no news; the scan decides what it means.
        log->log(opened.errnum == ENOENT ? spdlog::level::debug : spdlog::level::warn,
                 "prescan: cannot open {}: {}; keeping it", file.path.string(), opened.error);
        return true;
    }
    ByteReader& reader = *opened.value;
    for (;;) {
        const ReadResult r = reader.read_line();
        if (!r.ok()) {
            log->warn("prescan: read error on {}: {}; keeping it", file.path.string(), *r.error);
            return true;
        }
        // An empty read without error is taken as the end of the file: the needle was nowhere in
        // it.
        if (r.bytes.empty()) return false;
        if (matcher.found_in(r.bytes)) return true;
    }
}

NeedleMatcher matcher_for(std::string_view needle) {
    // std::get assumes that building from a single needle yields the matcher; any other
    // alternative would throw std::bad_variant_access.
    const std::string needles[] = {std::string(needle)};
    return std::get<NeedleMatcher>(NeedleMatcher::build(needles));
}

}  // namespace

bool file_contains(const LogFile& file, std::string_view needle) {
    return contains(file, matcher_for(needle));
}

std::vector<LogFile> prescan(const std::vector<LogFile>& files, const std::string& needle) {
    auto log = logger("tessly::prescan");
    log->debug("prescanning {} file(s) for {}", files.size(), needle);
    const NeedleMatcher matcher = matcher_for(needle);
    const bool progress = ::isatty(STDERR_FILENO);
    std::vector<char> keep(files.size(), 1);
    std::atomic<std::size_t> next{0}, done{0};

    // One task per file, taken by as many workers as there are processors.
    auto worker = [&] {
        // fetch_add gives each index to exactly one thread; the first index past the end stops
        // that thread.
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            keep[i] = contains(files[i], matcher) ? 1 : 0;
            const std::size_t n = done.fetch_add(1) + 1;
            if (progress) {
                const std::string line =
                    fmt::format("\r\x1b[Kscanning {}/{}: {}", n, files.size(),
                                core::escape_control_chars(files[i].path.string()));
                (void)!::write(STDERR_FILENO, line.data(), line.size());
            }
        }
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
    std::vector<std::thread> pool;
    // One thread fewer than needed is started because the calling thread works too; a single file
    // starts none.
    for (unsigned t = 1; t < std::min<std::size_t>(threads, files.size()); ++t)
        pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    // Erases the last progress line so later output starts on a clean line.
    if (progress) (void)!::write(STDERR_FILENO, "\r\x1b[K", 4);

    std::vector<LogFile> kept;
    for (std::size_t i = 0; i < files.size(); ++i)
        if (keep[i]) kept.push_back(files[i]);
    log->debug("prescan kept {} of {} file(s)", kept.size(), files.size());
    return kept;
}

}  // namespace tessly::app
