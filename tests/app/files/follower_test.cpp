/*
 * Tests for the followers that turn a growing log file into lines, and for the ChangeWatch that
 * wakes them. A tail follower starts with a given number of history lines, and a replay follower
 * reads a plain or compressed file from its start. Both then follow appends, truncation and
 * rotation of the path, and warn about bad bytes and overlong lines. Each test writes files in a
 * ScratchDir, opens a follower, and compares the lines it hands out before it reports Idle.
 * LogCapture is used to check the warnings logged once it exists. Poll intervals are cut to 1 ms
 * so that a polling follower notices each change quickly.
 */
#include "app/files/follower.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/files/change_watch.h"
#include "app/files/long_line.h"
#include "files_test_support.h"

namespace {

using tessly::app::open_replay;
using tessly::app::open_tail;
using tessly::app::Pulled;
using tessly::app::PullStatus;
using tessly::test::append_file;
using tessly::test::drain;
using tessly::test::gzip_compress;
using tessly::test::LogCapture;
using tessly::test::ScratchDir;
using tessly::test::write_file;
using tessly::test::xz_compress;
using tessly::test::zstd_compress;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// The lines a follower hands out until it reports that it is idle.
template <class Follower>
Lines until_idle(Follower& follower) {
    // Stops at the first Idle instead of waiting for more writes, so each call returns what the
    // follower has from the file as it stands.
    return drain(follower, /*stop_at_idle=*/true);
}

// A failed opening is recorded but does not stop the test, and its null value is returned.
std::unique_ptr<tessly::app::TailFollower> tail(const std::filesystem::path& path,
                                                std::uint64_t lines) {
    auto opened = open_tail(path, lines);
    EXPECT_TRUE(opened) << opened.error;
    // Without inotify the follower only sees changes at its poll interval, so a short one keeps
    // the tests fast.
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
    // Each line is 16 bytes: "entry " (6), six digits, and "...\n" (4). The loop stops at exactly
    // 1048576 bytes, so count is 65536, and the history is entry 165534 and entry 165535.
    for (int i = 0; mib.size() < 1024 * 1024; ++i)
        mib += "entry " + std::to_string(100000 + i) + "...\n";
    const std::size_t count = mib.size() / 16;
    // Zero lines gives no history even from a five-line file, and asking for more lines than the
    // file has gives the whole file.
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
    // Each case gets its own file and follower, so no state carries over between cases.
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
    // Only one line is wanted, so "old 1" is passed over, and the unfinished "being writ" is held
    // back.
    EXPECT_EQ(until_idle(*follower), (Lines{"old 2"}));

    // "ten\n" completes the held part into "being written", while "new 2 half" waits for its line
    // feed.
    append_file(path, "ten\nnew 1\nnew 2 half");
    EXPECT_EQ(until_idle(*follower), (Lines{"being written", "new 1"}));
    append_file(path, " and the rest\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"new 2 half and the rest"}));

    append_file(path, "x\xFFy\n");
    LogCapture log;
    EXPECT_EQ(until_idle(*follower), (Lines{"x\xEF\xBF\xBDy"}));
    EXPECT_EQ(log.records(), (Lines{"warning: " + path.string() +
                                    ":6: invalid UTF-8 byte at offset 1, recovered with U+FFFD"}));
}

TEST(TailFollower, NoHistoryWithZeroLinesButEverythingAfter) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, numbered(1, 100));
    // With zero lines the follower starts at the end of the file, so none of the 100 existing
    // lines come out.
    auto follower = tail(path, 0);
    EXPECT_EQ(until_idle(*follower), Lines{});
    append_file(path, "line 101\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"line 101"}));
}

// Each follower, told of changes by inotify or, where that is missing, polling.
constexpr std::pair<bool, bool> kFollowers[] = {
    {false, false}, {false, true}, {true, false}, {true, true}};  // replay?, polling?

// What an operator sees when the log is rotated under `tail` or the
// monitor: the rest of the old file, then the new file from its start.
TEST(FollowStep, FollowsThePathAcrossRotation) {
    namespace fs = std::filesystem;
    // rotate changes what is under the path after the first line is read, and after is what must
    // come out next.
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
             // The follower still holds the renamed file, so its late write comes before the new
             // file's lines.
             fs::rename(log, dir / "freeswitch.log.2024-03-05-14-07-09");
             append_file(dir / "freeswitch.log.2024-03-05-14-07-09", "late write\n");
             write_file(log, "new 1\nnew 2\n");
         },
         {"late write", "new 1", "new 2"}},
        // The old file will never get its line feed: its last line still counts.
        {"old_ends_mid_line",
         [](const fs::path& log, const fs::path& dir) {
             // The held-back part is handed out as a line once a new file has taken the path.
             append_file(log, "cut short");
             fs::rename(log, dir / "freeswitch.log.1");
             write_file(log, "new 1\n");
         },
         {"cut short", "new 1"}},
        {"removed_and_recreated",
         [](const fs::path& log, const fs::path&) {
             // Removal followed by a new file is treated like a rename: the new file is read from
             // its start.
             fs::remove(log);
             write_file(log, "new 1\n");
         },
         {"new 1"}},
        // logrotate's copytruncate, with the switch writing more than the old
        // size before the follower looks again.
        {"copy_and_truncate",
         [](const fs::path& log, const fs::path& dir) {
             // "before rotation\n" is 16 bytes and the rewrite is 26, so the size never dropped.
             // Yet the expected lines show the file is read from byte 0, not from byte 16.
             fs::copy_file(log, dir / "freeswitch.log.1");
             write_file(log, "fresh line 1\nfresh line 2\n");
         },
         {"fresh line 1", "fresh line 2"}},
        {"moved_away_and_back",
         [](const fs::path& log, const fs::path& dir) {
             // The same file comes back under the name, so nothing is reread and only the append
             // comes out.
             fs::rename(log, dir / "elsewhere");
             fs::rename(dir / "elsewhere", log);
             append_file(log, "more\n");
         },
         {"more"}},
    };
    // Every rotation case runs for tail and replay, each with notification and with polling
    // forced.
    for (const auto& [replay, polling] : kFollowers) {
        for (const Case& c : cases) {
            ScratchDir dir;
            const auto path = dir / "freeswitch.log";
            // This single line is within a tail's 5 history lines and is also the whole file for
            // replay, so both kinds start the same way.
            write_file(path, "before rotation\n");
            std::unique_ptr<tessly::app::LogSource> follower;
            if (replay) {
                auto opened = open_replay(path);
                ASSERT_TRUE(opened) << opened.error;
                opened.value->set_poll_interval(1ms);
                // poll_only turns off notification even where inotify works, so the polling path
                // is tested everywhere.
                if (polling) opened.value->poll_only();
                follower = std::move(opened.value);
            } else {
                auto opened = tail(path, 5);
                if (polling) opened->poll_only();
                follower = std::move(opened);
            }
            // The case name with the follower kind and watch mode is attached to each failure
            // message.
            const std::string name = std::string(c.name) + (replay ? " (replay" : " (tail") +
                                     (polling ? ", polling)" : ")");
            EXPECT_EQ(until_idle(*follower), (Lines{"before rotation"})) << name;
            c.rotate(path, dir.path());
            EXPECT_EQ(until_idle(*follower), c.after) << name;
            // After rotation the follower is on the new file at the path, so later appends still
            // arrive.
            append_file(path, "appended later\n");
            EXPECT_EQ(until_idle(*follower), (Lines{"appended later"})) << name;
        }
    }
}

// Warnings name the line in its file, also for a tail that starts mid-file,
// at most five per file, and the count of the rest when the file is left.
TEST(FollowStep, InvalidUtf8IsCountedPerFile) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    const std::string p = path.string();
    const std::string bad = "Jos\xE9 Mu\xF1oz\n";  // a Latin-1 caller name
    std::string text;
    for (int i = 1; i <= 3000; ++i) text += i == 2990 ? bad : "line " + std::to_string(i) + "\n";
    write_file(path, text);
    auto warning = [](const std::string& where) {
        // The bad byte is at offset 3 of the line, just after "Jos".
        return "warning: " + where + ": invalid UTF-8 byte at offset 3, recovered with U+FFFD";
    };
    LogCapture log;
    auto follower = tail(path, 20);  // reads the last 20 KiB only
    EXPECT_EQ(until_idle(*follower).size(), 20u);
    EXPECT_EQ(log.records(), (Lines{warning(p + ":2990")}));

    std::string more;
    for (int i = 0; i < 7; ++i) more += bad;
    append_file(path, more);  // lines 3001 to 3007
    EXPECT_EQ(until_idle(*follower).size(), 7u);
    std::filesystem::rename(path, dir / "freeswitch.log.1");
    write_file(path, "fine\n" + bad);
    EXPECT_EQ(until_idle(*follower).size(), 2u);
    EXPECT_EQ(log.records(),
              (Lines{warning(p + ":2990"), warning(p + ":3001"), warning(p + ":3002"),
                     warning(p + ":3003"), warning(p + ":3004"),
                     "warning: " + p + ": 3 more lines with invalid UTF-8, recovered with U+FFFD",
                     warning(p + ":2")}));
}

TEST(FollowStep, WaitsWhileThePathIsMissing) {
    for (const bool polling : {false, true}) {
        SCOPED_TRACE(polling ? "polling" : "inotify");
        ScratchDir dir;
        const auto path = dir / "freeswitch.log";
        write_file(path, "old\n");
        // The path will be missing for about 60 ms after the rename, while the follower waits.
        auto follower = tail(path, 5);
        if (polling) follower->poll_only();
        EXPECT_EQ(until_idle(*follower), (Lines{"old"}));
        std::filesystem::rename(path, dir / "freeswitch.log.1");
        // The writer sleeps so that the follower is already blocked in pull when each change
        // happens.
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
        // The late write to the renamed file comes before anything from the new file under the
        // path.
        EXPECT_EQ(late, "late");
        EXPECT_EQ(second.status, PullStatus::Line);
        EXPECT_EQ(second.line, "new");
    }
}

// With inotify the follower learns of every change when it happens: with a poll interval far
// longer than the test may run, lines still come after appends, a rotation and a missing name.
TEST(FollowStep, NotifiedChangesNeedNoPolling) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "");
    // An empty file with zero history lines, so every line must come from a later write.
    auto follower = tail(path, 0);
    if (!follower->notified()) GTEST_SKIP() << "inotify is not available here";
    // With a one-hour poll interval, any line arriving within the test must have been noticed
    // through notification.
    follower->set_poll_interval(std::chrono::hours(1));
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        append_file(path, "first half ");
        std::this_thread::sleep_for(20ms);
        append_file(path, "and the rest\n");
        std::this_thread::sleep_for(20ms);
        std::filesystem::rename(path, dir / "freeswitch.log.1");
        std::this_thread::sleep_for(20ms);
        append_file(dir / "freeswitch.log.1", "late\n");
        std::this_thread::sleep_for(20ms);
        write_file(path, "new file\n");
    });
    Lines lines;
    // End would mean the follower stopped following, which fails the test instead of looping
    // forever.
    while (lines.size() < 3) {
        const Pulled pulled = follower->pull();
        if (pulled.status == PullStatus::Line) lines.emplace_back(pulled.line);
        ASSERT_NE(pulled.status, PullStatus::End);
    }
    writer.join();
    // The two halves written 20 ms apart come out as one line.
    EXPECT_EQ(lines, (Lines{"first half and the rest", "late", "new file"}));
}

TEST(ChangeWatch, ReportsChangesToTheFileAndToItsName) {
    namespace fs = std::filesystem;
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "one\n");
    // The file is opened separately so the watch can follow the open file as well as the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    tessly::app::ChangeWatch watch(path);
    watch.watch_file(fd);
    // The descriptor is closed before skipping, since GTEST_SKIP returns from the test.
    if (!watch.notifying()) {
        ::close(fd);
        GTEST_SKIP() << "inotify is not available here";
    }
    struct Step {
        const char* what;
        std::function<void()> change;
        bool reported;
    };
    // Another file in the same directory is not reported. Growth of the renamed file is reported
    // through the watched descriptor.
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"append", [&] { append_file(path, "two\n"); }, true},
        {"another file", [&] { write_file(dir / "other.log", "x\n"); }, false},
        {"truncate", [&] { fs::resize_file(path, 0); }, true},
        {"rename away", [&] { fs::rename(path, dir / "freeswitch.log.1"); }, true},
        {"the old file grows", [&] { append_file(dir / "freeswitch.log.1", "late\n"); }, true},
        {"a new file under the name", [&] { write_file(path, "new\n"); }, true},
        {"removed", [&] { fs::remove(path); }, true},
    };
    for (const Step& step : steps) {
        step.change();
        // Events are queued by the change itself: a wait that may not wait at all sees them.
        EXPECT_EQ(watch.wait(0us), step.reported) << step.what;
        // A second zero-length wait sees nothing, so each change is reported only once.
        EXPECT_FALSE(watch.wait(0us)) << step.what << ": told once";
    }
    ::close(fd);
}

// Without anything to watch, every wait lasts its timeout: the follower polls.
TEST(ChangeWatch, FallsBackToPolling) {
    ScratchDir dir;
    // The directory does not exist and there is no descriptor, so there is nothing to watch.
    tessly::app::ChangeWatch watch(dir / "no-such-directory" / "freeswitch.log");
    watch.watch_file(-1);
    EXPECT_FALSE(watch.notifying());
    // wait returns false after its 1 ms timeout, so the caller falls back to polling.
    EXPECT_FALSE(watch.wait(1ms));
}

// A line a slow writer never ends grows in the follower, not in a reader buffer: it is handed
// out in pieces of at most 16 MiB as it grows, with one warning.
TEST(FollowStep, AnOverlongLineIsHandedOutInPieces) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "");
    auto follower = tail(path, 0);
    EXPECT_EQ(until_idle(*follower), Lines{});
    constexpr std::size_t kMax = tessly::app::kLongLine;
    // Four chunks are 4 bytes over kMax, so the growing line crosses kMax while it is still being
    // appended.
    const std::string chunk(kMax / 4 + 1, 'x');
    LogCapture log;
    Lines lines;
    // Nine chunks total 9*kMax/4 + 9 bytes, which comes out as two pieces of kMax while the
    // appends go on.
    for (int i = 0; i < 9; ++i) {
        append_file(path, chunk);
        for (const std::string& line : until_idle(*follower)) lines.push_back(line);
    }
    // The line feed ends the line: the third piece is the remaining kMax/4 + 9 bytes followed by
    // "end".
    append_file(path, "end\nnext\n");
    for (const std::string& line : until_idle(*follower)) lines.push_back(line);
    const std::string whole = [&] {
        std::string all;
        for (int i = 0; i < 9; ++i) all += chunk;
        return all + "end";
    }();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), kMax);
    EXPECT_EQ(lines[1].size(), kMax);
    EXPECT_EQ(lines[0] + lines[1] + lines[2], whole);
    EXPECT_EQ(lines[3], "next");
    EXPECT_EQ(log.records(),
              Lines{"warning: " + path.string() +
                    ":1: line longer than 16 MiB, read on as further lines of at most that size"});
}

TEST(TailFollower, RereadsATruncatedFileFromItsStart) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, numbered(1, 3));
    auto follower = tail(path, 1);
    EXPECT_EQ(until_idle(*follower), (Lines{"line 3"}));
    // A part with no line feed is held back, so nothing comes out.
    append_file(path, "partial of the old content");
    EXPECT_EQ(until_idle(*follower), Lines{});
    // Truncated in place and rewritten, shorter than the old position.
    write_file(path, "fresh 1\nfresh 2\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"fresh 1", "fresh 2"}));
    append_file(path, "fresh 3\n");
    EXPECT_EQ(until_idle(*follower), (Lines{"fresh 3"}));
}

// Rewritten between the opening and the first look past the history.
TEST(TailFollower, NoticesARewriteBeforeItsFirstFollowRead) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, numbered(1, 3));
    auto follower = tail(path, 1);
    write_file(path, "rewritten and longer than before 1\nrewritten 2\n");
    EXPECT_EQ(until_idle(*follower),
              (Lines{"line 3", "rewritten and longer than before 1", "rewritten 2"}));
}

TEST(TailFollower, OpenErrorsAreReturned) {
    ScratchDir dir;
    auto opened = open_tail(dir / "missing.log", 50);
    EXPECT_FALSE(opened);
    // The error is the system's message for the missing file. open_replay fails on the same path
    // as well.
    EXPECT_EQ(opened.error, "No such file or directory");
    EXPECT_FALSE(open_replay(dir / "missing.log"));
}

TEST(TailFollower, RefusesWhatIsNotARegularFile) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // Neither a FIFO nor a character device is a regular file, and both openers refuse them with
    // the same message.
    for (const std::string& path : {(dir / "fifo").string(), std::string("/dev/zero")}) {
        auto tailed = open_tail(path, 10);
        EXPECT_FALSE(tailed) << path;
        EXPECT_EQ(tailed.error, "not a regular file") << path;
        auto replayed = open_replay(path);
        EXPECT_FALSE(replayed) << path;
        EXPECT_EQ(replayed.error, "not a regular file") << path;
    }
}

TEST(TailFollower, UnreadableFileFailsTheOpening) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "not-a-file");
    auto opened = open_tail(dir / "not-a-file", 0);
    EXPECT_FALSE(opened);
    // For a directory, the error is the system's message rather than "not a regular file".
    EXPECT_EQ(opened.error, "Is a directory");
}

TEST(ReplayFollower, ReplaysCompleteLinesThenFollows) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    // The last part has no line feed, so only three lines are replayed.
    write_file(path, numbered(1, 3) + "line 4 being wri");
    auto opened = open_replay(path);
    ASSERT_TRUE(opened) << opened.error;
    opened.value->set_poll_interval(1ms);
    EXPECT_EQ(until_idle(*opened.value), (Lines{"line 1", "line 2", "line 3"}));
    append_file(path, "tten\nline 5\n");
    EXPECT_EQ(until_idle(*opened.value), (Lines{"line 4 being written", "line 5"}));
}

TEST(ReplayFollower, ReplaysACompressedFile) {
    ScratchDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"freeswitch.log.2024-03-05-14-07-09.xz", xz_compress(numbered(1, 3))},
        {"freeswitch.log.2.gz", gzip_compress(numbered(1, 3))},
        {"freeswitch.log.1", zstd_compress(numbered(1, 3))},  // told by its first bytes
    };
    // Each compressed file is replayed as the same three plain lines.
    for (const auto& [name, bytes] : cases) {
        write_file(dir / name, bytes);
        auto opened = open_replay(dir / name);
        ASSERT_TRUE(opened) << opened.error;
        opened.value->set_poll_interval(1ms);
        EXPECT_EQ(until_idle(*opened.value), (Lines{"line 1", "line 2", "line 3"})) << name;
    }
}

// A compressed archive does not grow, and its last bytes are no text.
TEST(TailFollower, RefusesACompressedFile) {
    ScratchDir dir;
    write_file(dir / "freeswitch.log.2.gz", gzip_compress(numbered(1, 3)));
    // This file's name has no compression suffix, yet it is refused as xz, so the check goes by
    // content.
    write_file(dir / "freeswitch.log.1", xz_compress(numbered(1, 3)));
    auto gz = open_tail(dir / "freeswitch.log.2.gz", 10);
    EXPECT_FALSE(gz);
    EXPECT_EQ(gz.error, "gzip-compressed; tail follows a plain log (read shows it)");
    auto xz = open_tail(dir / "freeswitch.log.1", 10);
    EXPECT_FALSE(xz);
    EXPECT_EQ(xz.error, "xz-compressed; tail follows a plain log (read shows it)");
}

TEST(FollowStep, WaitsForALineWrittenLater) {
    ScratchDir dir;
    const auto path = dir / "freeswitch.log";
    write_file(path, "");
    auto opened = open_tail(path, 50);
    ASSERT_TRUE(opened);
    opened.value->set_poll_interval(5ms);
    // An empty file has no history, so the first pull reports Idle at once.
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
