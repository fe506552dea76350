#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/files/byte_reader.h"
#include "app/files/change_watch.h"
#include "app/files/file_lines.h"
#include "app/files/followed_file.h"
#include "app/files/invalid_utf8_report.h"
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
    ~FollowReader();
    FollowReader(const FollowReader&) = delete;
    FollowReader& operator=(const FollowReader&) = delete;

    // The number of the line handed out last, counted from 1 in the file
    // being read. The lines before the starting offset are counted on first
    // need (only for a warning), reading that part of the file once.
    std::uint64_t line_number();

    std::string path;    // followed, and named in messages
    ChangeWatch watch;   // says when the file or its name changes
    FollowedFile* file;  // the file being read; owned by `reader`
    ByteReader reader;
    int next_fd = -1;            // the new file, read once the old one's last line is handed out
    std::uint64_t start_offset;  // where `lines` starts counting
    std::optional<std::uint64_t> lines_before_start;  // line feeds before `start_offset`
    std::uint64_t lines = 0;                          // lines handed out since then
    InvalidUtf8Report invalid_utf8;
    std::string partial;                    // bytes of a line whose line feed has not come yet
    std::string piece;                      // the piece of an over-long line handed out last
    std::string storage;                    // decoded text that needed replacements
    std::vector<core::Widening> widenings;  // where it runs ahead of the bytes read
    bool in_long_line = false;              // the line handed out last was a piece of a longer one
    bool line_out = false;                  // `partial` holds the line handed out last
    // Since when the file has had nothing new, while Idle was not yet told.
    std::optional<std::chrono::steady_clock::time_point> quiet_since;
    bool idle_told = false;
    bool ended = false;        // after a read error
    bool replaced = false;     // the path names another file; this one is read to its end first
    bool open_warned = false;  // the file now at the path could not be opened, and that was said
    std::chrono::milliseconds poll_interval{250};
};

// One step of a follower once its initial lines are used up: the next
// complete line appended to the file, handed out as soon as its line feed is
// read. A partial line is held back until its line feed is written. Once the
// file has had nothing new for kQuietPeriod, the step returns Idle once (so
// the consumer can finish what it holds), and the pull after that waits until
// a line comes (or returns Idle again when only part of a line came). The
// waits end when the change watch reports a change, and at the latest after
// `poll_interval`, which makes the follower poll where no changes are
// reported.
//
// Like `tail -F`, the step follows the path: when the path names another
// file than the one being read (device and inode), the old file is read to
// its end (a last line without line feed included) and the new one from its
// start; while the path is missing, it waits. A file truncated in place,
// also when written again past the old position before the next look
// (logrotate's copytruncate), is read again from its start. A read error is
// logged and ends the follower.
Pulled follow_next(FollowReader& follow);

// How long a followed file must have been quiet before the follower goes
// Idle. FreeSWITCH writes the records of one moment back to back (a channel's
// EXECUTE line, then the records its application logs); a pause this short
// keeps them together, and is far below what an operator notices.
inline constexpr std::chrono::milliseconds kQuietPeriod{2};

// One of the last lines of a file as `tail` read them at its start: the text, and where
// replacements of ill-formed bytes made it longer than the bytes as written.
struct HistoryLine {
    std::string text;
    std::vector<core::Widening> widenings;
};

// `tail`: the last lines of a file, then every line appended to it.
class TailFollower final : public LogSource {
  public:
    TailFollower(std::vector<HistoryLine> history, std::unique_ptr<FollowReader> follow);
    Pulled pull() override;
    bool failed() const override { return follow_->ended; }
    void set_poll_interval(std::chrono::milliseconds interval) {
        follow_->poll_interval = interval;
    }
    // Whether changes are reported by inotify; poll_only stops that.
    bool notified() const { return follow_->watch.notifying(); }
    void poll_only() { follow_->watch.stop_notifying(); }

  private:
    std::vector<HistoryLine> history_;
    std::size_t next_ = 0;
    std::unique_ptr<FollowReader> follow_;
};

// The monitor: the whole file, then every line appended to it.
class ReplayFollower final : public LogSource {
  public:
    ReplayFollower(std::unique_ptr<FileLines> replay, std::unique_ptr<FollowReader> follow);
    Pulled pull() override;
    // The replay's read error is reported and the follower goes on with
    // what is appended; it still counts as a failure of the input.
    bool failed() const override { return replay_failed_ || follow_->ended; }
    void set_poll_interval(std::chrono::milliseconds interval) {
        follow_->poll_interval = interval;
    }
    // Whether changes are reported by inotify; poll_only stops that.
    bool notified() const { return follow_->watch.notifying(); }
    void poll_only() { follow_->watch.stop_notifying(); }

  private:
    std::unique_ptr<FileLines> replay_;
    bool replay_failed_ = false;
    std::unique_ptr<FollowReader> follow_;
};

// Opens a tail: up to `lines` of the complete lines before the size measured
// at opening (reading at most lines x 1024 bytes of history), then follows
// from right after the last of them. A line still being written at opening
// is handed out once, whole, when its line feed arrives. A compressed file
// (by name or first bytes) is refused.
Opened<TailFollower> open_tail(const std::filesystem::path& path, std::uint64_t lines);

// Opens a replay: every complete line of the file as measured at opening
// (decompressed as open_reader does), then follows from right after the
// last one.
Opened<ReplayFollower> open_replay(const std::filesystem::path& path);

}  // namespace tessly::app
