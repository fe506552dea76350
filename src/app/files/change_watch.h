#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace tessly::app {

// Waits until a followed log may have changed: the file being read grew, was
// truncated, moved or removed, or a file appeared under the followed name.
//
// On Linux it asks inotify, watching the file being read (whatever its name
// is now) and, for its name, the directory of the path. Where inotify is
// missing or refuses (no instance or watch left under the user's limits, a
// file system that does not support it), every wait lasts its whole timeout,
// so the follower polls. Some network file systems accept the watches but
// never report what another machine writes; the timeout is the safety net
// there as well, which is why a follower never waits without one.
class ChangeWatch {
  public:
    explicit ChangeWatch(const std::filesystem::path& path);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // Watches the file open as `fd` (the one being read), instead of the one
    // watched before.
    void watch_file(int fd);

    // Returns when a change was reported (true), or when `timeout` has passed
    // (false). Changes reported before the call count: a change that came
    // while the caller was reading returns at once.
    bool wait(std::chrono::microseconds timeout);

    // Whether changes are reported (inotify), rather than found by polling.
    bool notifying() const { return inotify_ >= 0; }

    // From now on every wait lasts its whole timeout, as where inotify is
    // missing (tests follow both ways).
    void stop_notifying();

  private:
    // Reads every queued event; true when one of them concerns the log.
    bool drain();

    int inotify_ = -1;
    int directory_watch_ = -1;
    int file_watch_ = -1;
    std::string path_;  // for messages
    std::string name_;  // the followed name, as directory events carry it
};

}  // namespace tessly::app
