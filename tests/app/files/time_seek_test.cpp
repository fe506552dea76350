#include "app/files/time_seek.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/core.h>

#include <string>

#include "app/files/files_test_support.h"

namespace tessly::app {
namespace {

TEST(KeyMinusMinutes, BorrowsAcrossTheCalendar) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2024-03-05-14-07-09", "2024-03-05-13-52-09"},
        {"2024-03-05-14-20-00", "2024-03-05-14-05-00"},
        {"2024-03-05-00-10-00", "2024-03-04-23-55-00"},
        {"2024-03-01-00-05-00", "2024-02-29-23-50-00"},  // a leap year
        {"2023-03-01-00-05-00", "2023-02-28-23-50-00"},
        {"1900-03-01-00-05-00", "1900-02-28-23-50-00"},
        {"2000-03-01-00-05-00", "2000-02-29-23-50-00"},
        {"2024-05-01-00-00-00", "2024-04-30-23-45-00"},
        {"2024-01-01-00-00-59", "2023-12-31-23-45-59"},
        {"2024-02-31-00-00-00", "2024-02-30-23-45-00"},  // a day typed past the month's end
        {"0000-01-01-00-14-00", ""},
        {"not-a-key", ""},
    };
    for (const auto& [key, earlier] : cases) EXPECT_EQ(key_minus_minutes(key, 15), earlier) << key;
}

// A small file with a clock step back: the seek lands on the first timestamped line at or
// after the target that follows a line before it, never on an attached line, and falls back
// to the start or the last line at the ends. The file is larger than one read window, so the
// bisection runs.
TEST(SeekOffset, FindsTheFirstLineAtOrAfterTheTarget) {
    test::ScratchDir dir;
    std::string text;
    std::vector<std::uint64_t> starts;
    auto line = [&](const std::string& l) {
        starts.push_back(text.size());
        text += l + '\n';
    };
    const std::string uuid = "7f3c2a10-4b5e-4c6d-8e9f-a0b1c2d3e4f5 ";
    for (int minute = 0; minute < 50; ++minute) {
        // The clock steps back 5 minutes after 10:30.
        const int shown = minute < 30 ? minute : minute - 5;
        const std::string stamp = fmt::format("2024-03-05 10:{:02}:00.000000 ", shown);
        line(stamp + "[INFO] a.c:1 system " + std::to_string(minute));
        line(uuid + stamp + "[DEBUG] b.c:2 session " + std::to_string(minute));
        line(uuid + "attached line " + std::string(1500, 'x'));
        line("plain attached line");
    }
    const auto path = dir / "seek.log";
    test::write_file(path, text);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const std::pair<std::string_view, std::uint64_t> cases[] = {
        {"2024-03-05-09-00-00", 0},
        {"2024-03-05-10-00-00", 0},
        {"2024-03-05-10-10-00", starts[10 * 4]},
        {"2024-03-05-10-10-30", starts[11 * 4]},
        // 10:27 is logged twice: the first time, before the step, is found.
        {"2024-03-05-10-27-00", starts[27 * 4]},
        {"2024-03-05-10-44-00", starts[49 * 4]},
        {"2024-03-05-11-00-00", starts.back()},
    };
    for (const auto& [target, offset] : cases)
        EXPECT_EQ(seek_offset(fd, text.size(), target), offset) << target;
    EXPECT_EQ(count_line_feeds(fd, starts[27 * 4]), 27u * 4);
    ::close(fd);
}

}  // namespace
}  // namespace tessly::app
