#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/files/file_lines.h"
#include "app/files/log_source.h"

namespace tessly::app {

// A search with --from need not read a large plain log from its start: the lines of a log are
// written in time order, so the file is bisected by the timestamps of its lines and read from
// the first entry at or after the bound minus a margin. The margin covers clock steps: NTP may
// set FreeSWITCH's clock back, so a line may carry an earlier time than the lines before it.

// Plain files at least this large are entered by a time seek.
inline constexpr std::uint64_t kTimeSeekMinSize = 64ull << 20;
// How much earlier than the bound the seek aims; clock steps back of up to 10 minutes are
// expected.
inline constexpr int kTimeSeekMarginMinutes = 15;

// Where a seek entered a file: "{name}: started at line {line} by --from".
struct SeekStart {
    std::string name;
    std::uint64_t line = 0;
};

struct TimeSeek {
    // A date key (YYYY-MM-DD-hh-mm-ss): reading starts at the first line with a timestamp at or
    // after it whose predecessors all have earlier ones.
    std::string target_key;
    std::uint64_t min_size = kTimeSeekMinSize;
    // Count the lines passed over, so that line numbers stay those of the file and the start
    // can be reported; without it line numbers count from the seek point, which is fine when
    // none is shown (warnings about the file's lines count on their own when they need to).
    bool count_lines = false;
    // Receives a SeekStart for each file entered past its start, when lines are counted.
    std::shared_ptr<std::vector<SeekStart>> starts;
};

// The date key `minutes` earlier, borrowing across hours, days, months and years as the
// calendar does (a day beyond its month's end, such as 02-31, stays as typed); empty when that
// is before the year 0000.
std::string key_minus_minutes(std::string_view key, int minutes);

// The offset of the line a seek for `target_key` starts at in the open plain file `fd` of
// `size` bytes: 0 when the first timestamped line is already at or after the target; the start
// of the last line when no line reaches it.
std::uint64_t seek_offset(int fd, std::uint64_t size, std::string_view target_key);

// The line feeds in the first `end` bytes of `fd`; nothing on a read error, or when `stop`
// is requested before the count is done.
std::optional<std::uint64_t> count_line_feeds(int fd, std::uint64_t end, std::stop_token stop = {});

// The line feeds of a file's first `end` bytes, counted on a thread of its own from the
// moment it is made: a warning about a line past a seek point needs the file's line number,
// and counting a prefix of gigabytes takes a good part of a second, which the search of the
// rest overlaps on a second core. The count reads its own duplicate of the descriptor, so the
// file may be closed meanwhile; an unfinished count is abandoned with the object.
class BackgroundLineCount {
  public:
    BackgroundLineCount(int fd, std::uint64_t end);
    ~BackgroundLineCount();
    BackgroundLineCount(const BackgroundLineCount&) = delete;
    BackgroundLineCount& operator=(const BackgroundLineCount&) = delete;

    // Waits for the count; nothing on a read error.
    std::optional<std::uint64_t> get();

  private:
    int fd_;
    std::optional<std::uint64_t> count_;
    std::jthread thread_;
};

// The lines of a file opened when first pulled, as LazyFileLines reads them, but entered by a
// time seek when the file is plain and at least `seek.min_size` bytes long. The first line
// handed out carries the number of lines passed over, when they were counted.
class TimeSeekLines final : public LogSource {
  public:
    TimeSeekLines(std::filesystem::path path, TimeSeek seek, Origin origin = Origin::Named);
    Pulled pull() override;
    bool failed() const override { return failed_; }

  private:
    // Opens the file at its seek point; false when nothing is to be read, with `failed_` set
    // when that is a failure.
    bool open();

    std::filesystem::path path_;
    TimeSeek seek_;
    Origin origin_;
    std::unique_ptr<FileLines> lines_;
    std::optional<std::uint64_t> skipped_;  // handed out with the first line
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace tessly::app
