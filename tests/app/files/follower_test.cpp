#include "app/files/follower.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files_test_support.h"

namespace {

using tessly::app::open_replay;
using tessly::app::open_tail;
using tessly::app::Pulled;
using tessly::app::PullStatus;
using tessly::test::append_file;
using tessly::test::drain;
using tessly::test::LogCapture;
using tessly::test::ScratchDir;
using tessly::test::write_file;
using tessly::test::xz_compress;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The lines a follower hands out until it reports that it is idle.
template <class Follower>
Lines until_idle(Follower& follower) {
    return drain(follower, /*stop_at_idle=*/true);
}

std::unique_ptr<tessly::app::TailFollower> tail(const std::filesystem::path& path,
                                                std::uint64_t lines) {
    auto opened = open_tail(path, lines);
    EXPECT_TRUE(opened) << opened.error;
    opened.value->set_poll_interval(1ms);
    return std::move(opened.value);
}

std::string numbered(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(TailFollower, HistoryWindow) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t lines;
        Lines history;
    };
    // 1 MiB of 16-byte lines: with 2 lines the read starts 2048 bytes before
    // the end, in the middle of a line that is dropped.
    std::string mib;
    for (int i = 0; mib.size() < 1024 * 1024; ++i)
        mib += "entry " + std::to_string(100000 + i) + "...\n";
    const std::size_t count = mib.size() / 16;
    const Case cases[] = {
        {"none_wanted", numbered(1, 5), 0, {}},
        {"small_file", "a\nbb\ncc\nd\n", 3, {"bb", "cc", "d"}},
        {"fewer_than_wanted", "a\nb\n", 50, {"a", "b"}},
        {"empty", "", 5, {}},
        {"mib",
         mib,
         2,
         {"entry " + std::to_string(100000 + count - 2) + "...",
          "entry " + std::to_string(100000 + count - 1) + "..."}},
        // A line still being written is not history; it comes once, whole, later.
        {"partial_at_open", "a\nb\nhalf", 5, {"a", "b"}},
        {"only_partial", "no line feed yet", 5, {}},
    };
    for (const Case& c : cases) {
        write_file(dir / c.name, c.text);
        auto follower = tail(dir / c.name, c.lines);
        EXPECT_EQ(until_idle(*follower), c.history) << c.name;
    }
}

TEST(TailFollower, FollowsAppendsHoldingBackHalfLines) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "old 1\nold 2\nbeing writ");
    auto follower = tail(path, 1);
    EXPECT_EQ(until_idle(*follower), (Lines{"old 2"}));

    append_file(path, "ten\nnew 1\nnew 2 half");
    EXPECT_EQ(until_idle(*follower), (Lines{"being written", "new 1"}));
    append_file(path, " and the rest\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"new 2 half and the rest"}));

    append_file(path, "x\xFFy\n");
    LogCapture log;
    EXPECT_EQ(until_idle(*follower), (Lines{"x\xEF\xBF\xBDy"}));
    EXPECT_EQ(log.records(), (Lines{"warning: invalid UTF-8 byte at offset 1 while tailing " +
                                    path.string() + ", recovered with U+FFFD"}));
}

TEST(TailFollower, NoHistoryWithZeroLinesButEverythingAfter) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, numbered(1, 100));
    auto follower = tail(path, 0);
    EXPECT_EQ(until_idle(*follower), Lines{});
    append_file(path, "line 101\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"line 101"}));
}

TEST(TailFollower, StaysOnTheRotatedFile) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "before\n");
    auto follower = tail(path, 10);
    EXPECT_EQ(until_idle(*follower), (Lines{"before"}));
    // mod_logfile rotates by renaming and starting a new file.
    const auto rotated = dir / "freeswitch.log.2024-03-05-14-07-09";
    std::filesystem::rename(path, rotated);
    write_file(path, "in the new file\n");
    append_file(rotated, "late write to the old file\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"late write to the old file"}));
}

TEST(TailFollower, RereadsATruncatedFileFromItsStart) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, numbered(1, 3));
    auto follower = tail(path, 1);
    EXPECT_EQ(until_idle(*follower), (Lines{"line 3"}));
    append_file(path, "partial of the old content");
    EXPECT_EQ(until_idle(*follower), Lines{});
    // Truncated in place and rewritten, shorter than the old position.
    write_file(path, "fresh 1\nfresh 2\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"fresh 1", "fresh 2"}));
    append_file(path, "fresh 3\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"fresh 3"}));
}

TEST(TailFollower, OpenErrorsAreReturned) {
    ScratchDir dir;
    auto opened = open_tail(dir / "missing.log", 50);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, "No such file or directory");
    EXPECT_FALSE(open_replay(dir / "missing.log"));
}

TEST(TailFollower, UnreadableFileFailsTheOpening) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "not-a-file");
    auto opened = open_tail(dir / "not-a-file", 0);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, "Is a directory");
}

TEST(ReplayFollower, ReplaysCompleteLinesThenFollows) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, numbered(1, 3) + "line 4 being wri");
    auto opened = open_replay(path);
    ASSERT_TRUE(opened) << opened.error;
    opened.value->set_poll_interval(1ms);
    EXPECT_EQ(until_idle(*opened.value), (Lines{"line 1", "line 2", "line 3"}));
    append_file(path, "tten\nline 5\n");
    EXPECT_EQ(until_idle(*opened.value), (Lines{"line 4 being written", "line 5"}));
}

TEST(ReplayFollower, ReplaysAnXzFile) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log.2024-03-05-14-07-09.xz";
    write_file(path, xz_compress(numbered(1, 3)));
    auto opened = open_replay(path);
    ASSERT_TRUE(opened) << opened.error;
    opened.value->set_poll_interval(1ms);
    EXPECT_EQ(until_idle(*opened.value), (Lines{"line 1", "line 2", "line 3"}));
}

TEST(FollowStep, WaitsForALineWrittenLater) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "");
    auto opened = open_tail(path, 50);
    ASSERT_TRUE(opened);
    opened.value->set_poll_interval(5ms);
    EXPECT_EQ(opened.value->pull().status, PullStatus::Idle);
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        append_file(path, "half ");
        std::this_thread::sleep_for(20ms);
        append_file(path, "and whole\n");
    });
    // After Idle, the pull blocks until a complete line arrives.
    Pulled pulled = opened.value->pull();
    while (pulled.status == PullStatus::Idle) pulled = opened.value->pull();
    writer.join();
    EXPECT_EQ(pulled.status, PullStatus::Line);
    EXPECT_EQ(pulled.line, "half and whole");
}

}  // namespace
