#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/files/byte_reader.h"
#include "app/files/file_lines.h"
#include "app/files/followed_file.h"
#include "app/files/log_source.h"
#include "app/files/opened.h"

namespace tessly::app {

// The reading end of a follower: the file being read, taken from `fd` and
// read from `offset`, and the part of a line read so far. It follows the
// path, not the file: when FreeSWITCH rotates the log (renames it and starts
// a new one under the old name), the new file is read once the old one is
// read to its end.
struct FollowReader {
    FollowReader(std::string path, int fd, std::uint64_t offset);

    std::string path;    // followed, and named in messages
    FollowedFile* file;  // the file being read; owned by `reader`
    ByteReader reader;
    std::string partial;    // bytes of a line whose line feed has not come yet
    std::string storage;    // decoded text that needed replacements
    bool line_out = false;  // `partial` holds the line handed out last
    bool idle_told = false;
    bool ended = false;
    bool replaced = false;     // the path names another file; this one is read to its end first
    bool open_warned = false;  // the file now at the path could not be opened, and that was said
    std::chrono::milliseconds poll_interval{250};
};

// One step of a follower once its initial lines are used up: the next
// complete line appended to the file. A partial line is held back until its
// line feed is written. When no complete line is there, the step returns
// Idle once (so the consumer can finish what it holds), and the pull after
// that waits, polling every `poll_interval`, until a line comes (or returns
// Idle again when only part of a line came).
//
// Like `tail -F`, the step follows the path: when the path names another
// file than the one being read (device and inode), the old file is read to
// its end (a last line without line feed included) and the new one from its
// start; while the path is missing, it waits. A file truncated in place,
// also when written again past the old position before the next look
// (logrotate's copytruncate), is read again from its start. A read error is
// logged and ends the follower.
Pulled follow_next(FollowReader& follow);

// `tail`: the last lines of a file, then every line appended to it.
class TailFollower final : public LogSource {
  public:
    TailFollower(std::vector<std::string> history, std::unique_ptr<FollowReader> follow);
    Pulled pull() override;
    void set_poll_interval(std::chrono::milliseconds interval) {
        follow_->poll_interval = interval;
    }

  private:
    std::vector<std::string> history_;
    std::size_t next_ = 0;
    std::unique_ptr<FollowReader> follow_;
};

// The monitor: the whole file, then every line appended to it.
class ReplayFollower final : public LogSource {
  public:
    ReplayFollower(std::unique_ptr<FileLines> replay, std::unique_ptr<FollowReader> follow);
    Pulled pull() override;
    void set_poll_interval(std::chrono::milliseconds interval) {
        follow_->poll_interval = interval;
    }

  private:
    std::unique_ptr<FileLines> replay_;
    std::unique_ptr<FollowReader> follow_;
};

// Opens a tail: up to `lines` of the complete lines before the size measured
// at opening (reading at most lines x 1024 bytes of history), then follows
// from right after the last of them. A line still being written at opening
// is handed out once, whole, when its line feed arrives.
Opened<TailFollower> open_tail(const std::filesystem::path& path, std::uint64_t lines);

// Opens a replay: every complete line of the file as measured at opening
// (decompressed for ".xz"), then follows from right after the last one.
Opened<ReplayFollower> open_replay(const std::filesystem::path& path);

}  // namespace tessly::app
