#include "app/files/change_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "app/diagnostics.h"
#include "app/files/byte_input.h"

namespace tessly::app {

namespace {

// Growth, truncation (both IN_MODIFY), and the file leaving its name: moved
// (rotated) or removed, the latter seen as its link count dropping (IN_ATTRIB)
// while it is still open.
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
// The same for whatever file holds the name, and a file arriving under it.
constexpr std::uint32_t kDirectoryEvents =
    IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

}  // namespace

ChangeWatch::ChangeWatch(const std::filesystem::path& path)
    : path_(path.string()), name_(path.filename().string()) {
    const auto log = logger("tessly::files");
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        log->debug("{}: no inotify ({}), polling for changes", path.string(), os_error_text(errno));
        return;
    }
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    directory_watch_ = ::inotify_add_watch(inotify_, dir.c_str(), kDirectoryEvents);
    if (directory_watch_ < 0) {
        // Without it a file created under the name is found by the wait's timeout.
        log->debug("{}: cannot watch {} ({}), a new file under the name is found by polling",
                   path.string(), dir.string(), os_error_text(errno));
    }
}

ChangeWatch::~ChangeWatch() {
    stop_notifying();
}

void ChangeWatch::stop_notifying() {
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = directory_watch_ = file_watch_ = -1;
}

void ChangeWatch::watch_file(int fd) {
    if (inotify_ < 0) return;
    if (file_watch_ >= 0) ::inotify_rm_watch(inotify_, file_watch_);
    // The descriptor's link in /proc names the open file itself, even when
    // the path has moved on or is a symbolic link.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    file_watch_ = ::inotify_add_watch(inotify_, self.c_str(), kFileEvents);
    if (file_watch_ < 0 && directory_watch_ < 0) {
        logger("tessly::files")
            ->debug("{}: cannot watch the file ({}), polling for changes", path_,
                    os_error_text(errno));
        stop_notifying();
    }
}

bool ChangeWatch::drain() {
    // inotify hands out whole events; this holds at least one with the
    // longest name.
    alignas(struct inotify_event) char buffer[16 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    bool relevant = false;
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return relevant;  // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                relevant = true;  // events were lost: look anyway
            } else if (event->wd == file_watch_) {
                if (event->mask & IN_IGNORED) file_watch_ = -1;  // the kernel dropped it
                relevant = true;
            } else if (event->wd == directory_watch_) {
                if (event->mask & IN_IGNORED) directory_watch_ = -1;
                if (event->len > 0 && name_ == event->name) relevant = true;
            }
        }
    }
}

bool ChangeWatch::wait(std::chrono::microseconds timeout) {
    if (inotify_ < 0) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    if (drain()) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= left.zero()) return false;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const struct timespec wait_for = {
            static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        struct pollfd ready = {inotify_, POLLIN, 0};
        const int n = ::ppoll(&ready, 1, &wait_for, nullptr);
        if (n < 0 && errno != EINTR) {
            // Not expected from a valid descriptor; sleeping out the rest
            // keeps the follower polling rather than spinning.
            std::this_thread::sleep_for(left);
            return false;
        }
        if (n > 0 && drain()) return true;
    }
}

}  // namespace tessly::app
