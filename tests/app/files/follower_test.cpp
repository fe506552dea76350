#include "app/files/follower.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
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

// What an operator sees when the log is rotated under `tail` or the
// monitor: the rest of the old file, then the new file from its start.
TEST(FollowStep, FollowsThePathAcrossRotation) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& dir)> rotate;
        Lines after;
    };
    const Case cases[] = {
        // mod_logfile: rename, a last write still in flight to the old
        // file, then a new file under the old name.
        {"rename_and_recreate",
         [](const fs::path& log, const fs::path& dir) {
             fs::rename(log, dir / "freeswitch.log.2024-03-05-14-07-09");
             append_file(dir / "freeswitch.log.2024-03-05-14-07-09", "late write\n");
             write_file(log, "new 1\nnew 2\n");
         },
         {"late write", "new 1", "new 2"}},
        // The old file will never get its line feed: its last line still counts.
        {"old_ends_mid_line",
         [](const fs::path& log, const fs::path& dir) {
             append_file(log, "cut short");
             fs::rename(log, dir / "freeswitch.log.1");
             write_file(log, "new 1\n");
         },
         {"cut short", "new 1"}},
        {"removed_and_recreated",
         [](const fs::path& log, const fs::path&) {
             fs::remove(log);
             write_file(log, "new 1\n");
         },
         {"new 1"}},
        // logrotate's copytruncate, with the switch writing more than the old
        // size before the follower looks again.
        {"copy_and_truncate",
         [](const fs::path& log, const fs::path& dir) {
             fs::copy_file(log, dir / "freeswitch.log.1");
             write_file(log, "fresh line 1\nfresh line 2\n");
         },
         {"fresh line 1", "fresh line 2"}},
        {"moved_away_and_back",
         [](const fs::path& log, const fs::path& dir) {
             fs::rename(log, dir / "elsewhere");
             fs::rename(dir / "elsewhere", log);
             append_file(log, "more\n");
         },
         {"more"}},
    };
    for (const bool replay : {false, true}) {
        for (const Case& c : cases) {
            ScratchDir dir;
            const auto path = dir / "freeswitch.log";
            write_file(path, "before rotation\n");
            std::unique_ptr<tessly::app::LogSource> follower;
            if (replay) {
                auto opened = open_replay(path);
                ASSERT_TRUE(opened) << opened.error;
                opened.value->set_poll_interval(1ms);
                follower = std::move(opened.value);
            } else {
                follower = tail(path, 5);
            }
            const std::string name = std::string(c.name) + (replay ? " (replay)" : " (tail)");
            EXPECT_EQ(until_idle(*follower), (Lines{"before rotation"})) << name;
            c.rotate(path, dir.path());
            EXPECT_EQ(until_idle(*follower), c.after) << name;
            append_file(path, "appended later\n");
            EXPECT_EQ(until_idle(*follower), (Lines{"appended later"})) << name;
        }
    }
}

TEST(FollowStep, WaitsWhileThePathIsMissing) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "old\n");
    auto follower = tail(path, 5);
    EXPECT_EQ(until_idle(*follower), (Lines{"old"}));
    std::filesystem::rename(path, dir / "freeswitch.log.1");
    std::thread writer([&] {
        std::this_thread::sleep_for(30ms);
        append_file(dir / "freeswitch.log.1", "late\n");
        std::this_thread::sleep_for(30ms);
        write_file(path, "new\n");
    });
    // The pull after Idle blocks until lines come: first the old file's, then the new one's.
    auto next_line = [&] {
        Pulled pulled = follower->pull();
        while (pulled.status == PullStatus::Idle) pulled = follower->pull();
        return pulled;
    };
    const std::string late(next_line().line);
    const Pulled second = next_line();
    writer.join();
    EXPECT_EQ(late, "late");
    EXPECT_EQ(second.status, PullStatus::Line);
    EXPECT_EQ(second.line, "new");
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
