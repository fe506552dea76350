/*
 * Tests the line sources over log files and standard input: open_lines opens at once and hands an
 * open failure to the caller, lazy_lines opens on the first pull and closes at the end, and
 * stdin_lines reads the descriptor it is given. Each source picks xz, gzip or zstd decoding from
 * an exact extension or else from the first bytes, splits on line feeds and replaces invalid
 * UTF-8. On a read error it yields the complete lines before it, logs one error naming the file
 * and answers failed() afterwards. Diagnostics are checked through LogCapture.
 */
#include "app/files/file_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/core.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/files/byte_reader.h"
#include "app/files/compression.h"
#include "files_test_support.h"

namespace {

using tessly::app::Compression;
using tessly::app::compression_named;
using tessly::app::lazy_lines;
using tessly::app::open_lines;
using tessly::app::open_reader;
using tessly::test::append_file;
using tessly::test::drain;
using tessly::test::gzip_compress;
using tessly::test::LogCapture;
using tessly::test::ScratchDir;
using tessly::test::write_file;
using tessly::test::xz_compress;
using tessly::test::zstd_compress;
using Lines = std::vector<std::string>;

// Used both as plain text and as the input of every compressor, so each format must decode to
// kLines.
const std::string kText =
    "2024-03-05 14:07:09.123456 [INFO] switch.c:1 one\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "\n"
    "last line without line feed";
// Only the line feed ends a line: the carriage return stays, the empty line is yielded, and so is
// the unterminated last one.
const Lines kLines = {"2024-03-05 14:07:09.123456 [INFO] switch.c:1 one", "a=rtpmap:0 PCMU/8000\r",
                      "", "last line without line feed"};

// Fails the test when the file cannot be opened, then returns no lines.
Lines read_all(const std::filesystem::path& path) {
    auto opened = open_lines(path);
    EXPECT_TRUE(opened) << opened.error;
    return opened ? drain(*opened.value) : Lines{};
}

TEST(FileLines, YieldsLinesKeepingCarriageReturnAndUnterminatedLast) {
    ScratchDir dir;
    write_file(dir / "freeswitch.log", kText);
    EXPECT_EQ(read_all(dir / "freeswitch.log"), kLines);
}

// Rotated files come xz'ed by mod_logfile, gzip'ed or zstd'ed by logrotate,
// or compressed under a name that does not say so.
TEST(FileLines, DecompressesByNameOrElseByFirstBytes) {
    ScratchDir dir;
    const std::string xz = xz_compress(kText);
    const std::string gz = gzip_compress(kText);
    const std::string zst = zstd_compress(kText);
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Compression> named;
    };
    // Each file must read back as kLines whether its compression comes from the name or from the
    // head of the file.
    const Case cases[] = {
        {"freeswitch.log.2024-03-05-14-07-09.xz", xz, Compression::Xz},
        {"freeswitch.log.2.gz", gz, Compression::Gzip},
        {"freeswitch.log.3.zst", zst, Compression::Zstd},
        // Recognised by their magic numbers.
        {"freeswitch.log.1", gz, std::nullopt},
        {"notes.XZ", xz, std::nullopt},
        {"archive.xz.1", xz, std::nullopt},
        {"archive.zst.old", zst, std::nullopt},
        // Text stays text, whatever the name says short of the exact extension.
        {"freeswitch.log", kText, std::nullopt},
        {"archive.gz.1", kText, std::nullopt},
        {".xz", kText, std::nullopt},
    };
    for (const Case& c : cases) {
        // compression_named matches only a lowercase extension at the very end of the name, yet
        // "notes.XZ" and "archive.xz.1" are still decoded, by their first bytes.
        EXPECT_EQ(compression_named(c.name), c.named) << c.name;
        write_file(dir / c.name, c.bytes);
        EXPECT_EQ(read_all(dir / c.name), kLines) << c.name;
    }
    // Shorter than any magic number, or starting like one: text.
    write_file(dir / "tiny", "\x1F");
    // A single byte shorter than any magic number is passed through as a line of its own.
    EXPECT_EQ(read_all(dir / "tiny"), (Lines{"\x1F"}));
    write_file(dir / "lookalike",
               "\xFD"
               "7zX\n");
    // The head looks like the start of a magic number but is not one, so the file is read as text
    // and its invalid first byte becomes U+FFFD.
    EXPECT_EQ(read_all(dir / "lookalike"), (Lines{"\xEF\xBF\xBD"
                                                  "7zX"}));
}

// Decoding goes on past the end of a gzip member or zstd frame, so archives joined end to end read
// as one text.
TEST(FileLines, DecodesConcatenatedGzipMembersAndZstdFrames) {
    ScratchDir dir;
    write_file(dir / "two.gz", gzip_compress("first\n") + gzip_compress("second\nthird\n"));
    EXPECT_EQ(read_all(dir / "two.gz"), (Lines{"first", "second", "third"}));
    write_file(dir / "two.zst", zstd_compress("first\n") + zstd_compress("second\nthird\n"));
    EXPECT_EQ(read_all(dir / "two.zst"), (Lines{"first", "second", "third"}));
}

// A damaged archive yields the complete lines before the damage, then fails
// the source naming the file.
TEST(FileLines, GzipAndZstdFailuresEndTheSourceWithAnError) {
    ScratchDir dir;
    std::string body;
    for (int i = 0; i < 4000; ++i) body += "line " + std::to_string(i) + " of a rotated log\n";
    const std::string gz = gzip_compress(body);
    const std::string zst = zstd_compress(body);
    std::string flipped = gz;
    // Flips 64 bytes starting a third of the way into the stream.
    for (std::size_t i = gz.size() / 3; i < gz.size() / 3 + 64; ++i) flipped[i] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;  // the start of the error text
        bool all_lines;
    };
    const Case cases[] = {
        {"cut.gz", gz.substr(0, gz.size() / 2), "premature eof", false},
        {"cut.zst", zst.substr(0, zst.size() / 2), "premature eof", false},
        {"trailing.gz", gz + "garbage!", "trailing garbage after gzip data", true},
        {"trailing.zst", zst + "garbage!", "trailing garbage after zstd data", true},
        {"corrupt.gz", flipped, "corrupt gzip data: ", false},
        {"text.gz", "just some text\n", "not in gzip format", false},
        {"text.zst", "just some text\n", "not in zstd format", false},
        {"gzip-in.xz", gz, "stream/file format not recognized", false},
        {"xz-in.gz", xz_compress(body), "not in gzip format", false},
        {"empty.gz", "", "premature eof", false},
        {"empty.zst", "", "premature eof", false},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so each case must log exactly one record.
        LogCapture log;
        write_file(dir / c.name, c.bytes);
        auto opened = open_lines(dir / c.name);
        ASSERT_TRUE(opened) << c.name;
        const Lines lines = drain(*opened.value);
        EXPECT_TRUE(opened.value->failed()) << c.name;
        const Lines records = log.records();
        ASSERT_EQ(records.size(), 1u) << c.name;
        const std::string prefix = "error: " + (dir / c.name).string() + ": read error: ";
        // rfind at position 0 is a starts-with check, since the text after the expected start may
        // vary.
        EXPECT_EQ(records[0].rfind(prefix + c.error, 0), 0u) << records[0];
        // Trailing garbage is found only after all 4000 lines have been decoded.
        if (c.all_lines) {
            EXPECT_EQ(lines.size(), 4000u) << c.name;
        }
        // Whatever came out is the start of the text, line for line (damaged
        // deflate data may decode to garbage before the checksum fails).
        if (c.error.rfind("corrupt", 0) == 0) continue;
        // Cut or foreign input must yield a line-for-line prefix of the text.
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], "line " + std::to_string(i) + " of a rotated log") << c.name;
    }
}

TEST(FileLines, DecodesConcatenatedXzStreams) {
    ScratchDir dir;
    write_file(dir / "two.xz", xz_compress("first\n") + xz_compress("second\nthird\n"));
    EXPECT_EQ(read_all(dir / "two.xz"), (Lines{"first", "second", "third"}));
}

// Like the gzip and zstd cases, but the error text is compared whole where one is given.
TEST(FileLines, XzFailuresEndTheSourceWithAnError) {
    ScratchDir dir;
    std::string body;
    for (int i = 0; i < 2000; ++i) body += "line " + std::to_string(i) + " of a rotated log\n";
    const std::string xz = xz_compress(body);
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
        bool all_lines;
    };
    const Case cases[] = {
        {"truncated.xz", xz.substr(0, xz.size() / 2), "premature eof", false},
        // Cut inside the index: every line was decoded, the end is still an error.
        {"no_footer.xz", xz.substr(0, xz.size() - 30), "premature eof", true},
        {"text.xz", "just some text\n", "stream/file format not recognized", false},
        {"trailing.xz", xz + "garbage!", "", true},
        {"empty.xz", "", "premature eof", false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        write_file(dir / c.name, c.bytes);
        const Lines lines = read_all(dir / c.name);
        const Lines records = log.records();
        ASSERT_EQ(records.size(), 1u) << c.name;
        const std::string prefix = "error: " + (dir / c.name).string() + ": read error: ";
        // trailing.xz names no expected text, so for it only the prefix below is checked.
        if (!c.error.empty()) {
            EXPECT_EQ(records[0], prefix + c.error) << c.name;
        }
        EXPECT_EQ(records[0].rfind(prefix, 0), 0u) << c.name;
        if (c.all_lines) {
            EXPECT_EQ(lines.size(), 2000u) << c.name;
        } else if (std::string(c.name) == "truncated.xz") {
            // The complete lines decoded before the cut, in order, and no piece of a line.
            ASSERT_FALSE(lines.empty());
            EXPECT_LT(lines.size(), 2000u);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i], "line " + std::to_string(i) + " of a rotated log");
            }
        } else {
            // text.xz and empty.xz yield nothing before failing.
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }
}

// The scan ends the run with status 1 when an input could not be read to its end.
TEST(FileLines, ABrokenInputIsKnownAfterItsEnd) {
    ScratchDir dir;
    write_file(dir / "good.log", "one\ntwo\n");
    const std::string xz = xz_compress("one\ntwo\n");
    // Dropping the last 8 bytes leaves the stream without its end.
    write_file(dir / "cut.xz", xz.substr(0, xz.size() - 8));
    std::filesystem::create_directory(dir / "a-directory");
    struct Case {
        const char* name;
        bool lazy;
        bool failed;
        std::string message;
    };
    // An open failure is reported by lazy_lines as a skipping warning, while open_lines returns it
    // to the caller; a directory opens and fails at its first read.
    const Case cases[] = {
        {"good.log", false, false, ""},
        {"good.log", true, false, ""},
        {"cut.xz", false, true, "error: {}: read error: premature eof"},
        {"cut.xz", true, true, "error: {}: read error: premature eof"},
        {"a-directory", false, true, "error: {}: read error: Is a directory"},
        {"missing.log", true, true, "warning: skipping {}: open failed: No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        std::unique_ptr<tessly::app::LogSource> source;
        if (c.lazy) {
            source = lazy_lines(dir / c.name);
        } else {
            auto opened = open_lines(dir / c.name);
            ASSERT_TRUE(opened) << c.name;
            source = std::move(opened.value);
        }
        // Captures only what draining logs, not what opening did.
        LogCapture log;
        drain(*source);
        EXPECT_EQ(source->failed(), c.failed) << c.name << (c.lazy ? " (lazy)" : "");
        // The {} in each message is replaced by the file's path.
        const Lines expected =
            c.message.empty() ? Lines{} : Lines{fmt::format(fmt::runtime(c.message), path)};
        EXPECT_EQ(log.records(), expected) << c.name;
    }
    // A first pass over files the scan reads again tells nothing, but still knows.
    LogCapture log;
    auto silent = lazy_lines(dir / "missing.log", tessly::app::Reporting::Silent);
    drain(*silent);
    EXPECT_TRUE(silent->failed());
    EXPECT_EQ(log.records(), Lines{});
}

TEST(FileLines, ReplacesInvalidUtf8WarningOnlyForInvalidLines) {
    ScratchDir dir;
    const std::string path = (dir / "bad.log").string();
    // The first line ends in a cut multibyte sequence, the second has an invalid byte at offset 5,
    // and the fourth has two invalid bytes but is warned once, at the first, offset 3.
    write_file(path, "abc\xE2\x82\nhello\xFFworld\nfine\nJos\xE9 Mu\xF1oz\n");
    LogCapture log;
    EXPECT_EQ(read_all(path), (Lines{"abc\xEF\xBF\xBD", "hello\xEF\xBF\xBDworld", "fine",
                                     "Jos\xEF\xBF\xBD Mu\xEF\xBF\xBDoz"}));
    // The line cut short at its end is a cut of the write buffer: no news.
    EXPECT_EQ(
        log.records(),
        (Lines{"warning: " + path + ":2: invalid UTF-8 byte at offset 5, recovered with U+FFFD",
               "warning: " + path + ":4: invalid UTF-8 byte at offset 3, recovered with U+FFFD"}));
}

// A file full of Latin-1 names: five warnings, then the count of the rest at the file's end.
TEST(FileLines, InvalidUtf8WarningsStopAfterFivePerFile) {
    ScratchDir dir;
    struct Case {
        int bad_lines;
        std::string last;  // the last warning
    };
    const Case cases[] = {
        {5, ":10: invalid UTF-8 byte at offset 17, recovered with U+FFFD"},
        {6, ": 1 more line with invalid UTF-8, recovered with U+FFFD"},
        {40, ": 35 more lines with invalid UTF-8, recovered with U+FFFD"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / ("latin1-" + std::to_string(c.bad_lines))).string();
        std::string text;
        for (int i = 0; i < c.bad_lines; ++i) text += "fine\nCaller-Name: Fran\xE7ois\n";
        write_file(path, text);
        LogCapture log;
        EXPECT_EQ(read_all(path).size(), 2u * c.bad_lines);
        const Lines records = log.records();
        // Five warnings per file, plus one count at the end when more lines had invalid bytes: 40
        // bad lines give 5 warnings and then "35 more lines".
        ASSERT_EQ(records.size(), c.bad_lines > 5 ? 6u : 5u) << path;
        EXPECT_EQ(records[0], "warning: " + path +
                                  ":2: invalid UTF-8 byte at offset 17, recovered with U+FFFD");
        EXPECT_EQ(records.back(), "warning: " + path + c.last);
    }
}

TEST(FileLines, LinesLongerThanTheBuffer) {
    ScratchDir dir;
    // 700 KiB in one line, with short lines on each side to show the next line starts right after
    // it.
    const std::string long_line(700 * 1024, 'x');
    write_file(dir / "long.log", "a\n" + long_line + "\nb\n");
    EXPECT_EQ(read_all(dir / "long.log"), (Lines{"a", long_line, "b"}));
}

TEST(FileLines, OpenFailureIsTheSystemError) {
    ScratchDir dir;
    auto opened = open_lines(dir / "missing.log");
    EXPECT_FALSE(opened);
    // The error is the system's message for the failed open, with no path in it.
    EXPECT_EQ(opened.error, "No such file or directory");
    EXPECT_FALSE(open_reader(dir / "missing.log"));
}

TEST(LazyFileLines, SkipsAMissingFileWithOneWarning) {
    ScratchDir dir;
    write_file(dir / "gone.log", "x\n");
    auto lazy = lazy_lines(dir / "gone.log");
    // Removed between listing and the first pull: nothing was opened yet.
    std::filesystem::remove(dir / "gone.log");
    LogCapture log;
    EXPECT_TRUE(drain(*lazy).empty());
    // Pulling again after End stays at End.
    EXPECT_EQ(lazy->pull().status, tessly::app::PullStatus::End);
    EXPECT_EQ(log.records(), (Lines{"warning: skipping " + (dir / "gone.log").string() +
                                    ": open failed: No such file or directory"}));
}

TEST(LazyFileLines, OpensOnFirstPullAndClosesAtTheEnd) {
    ScratchDir dir;
    write_file(dir / "a.log", "one\ntwo\n");
    auto lazy = lazy_lines(dir / "a.log");
    // Counts this process's open descriptors through /proc/self/fd, so the test needs Linux.
    auto open_fds = [] {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    const std::size_t before = open_fds();
    EXPECT_EQ(std::string(lazy->pull().line), "one");
    // Exactly one more descriptor is held while lines remain.
    EXPECT_EQ(open_fds(), before + 1);
    EXPECT_EQ(std::string(lazy->pull().line), "two");
    EXPECT_EQ(lazy->pull().status, tessly::app::PullStatus::End);
    // Reaching End closes it again.
    EXPECT_EQ(open_fds(), before);
}

TEST(StdinLines, ReadsStandardInput) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "from stdin\nsecond";
    // The text is small enough to sit in the pipe before anything reads it, and closing the write
    // end gives the reader its end of input.
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    Lines lines;
    {
        // stdin_lines reads whatever descriptor it is given, here the read end of the pipe.
        auto source = tessly::app::stdin_lines(fds[0]);
        lines = drain(*source);
    }
    // The descriptor stays open after the source is gone.
    EXPECT_NE(::fcntl(fds[0], F_GETFD), -1);
    ::close(fds[0]);
    EXPECT_EQ(lines, (Lines{"from stdin", "second"}));
}

// `zcat old.log.gz | tessly read -` is not needed: standard input is sniffed too.
TEST(StdinLines, DecompressesStandardInputByItsFirstBytes) {
    // Every compressed format and plain text go through the same pipe path.
    for (const std::string& bytes :
         {gzip_compress(kText), zstd_compress(kText), xz_compress(kText), std::string(kText)}) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Written a byte at a time at first: the head may come in pieces.
        std::thread writer([&] {
            // The first 8 bytes go one at a time with a millisecond between them, then the rest in
            // one write: for 100 bytes, eight writes of 1 byte at 0 to 7 and one of 92 at 8.
            for (std::size_t i = 0; i < bytes.size(); i += i < 8 ? 1 : bytes.size()) {
                const std::size_t n = i < 8 ? 1 : bytes.size() - i;
                // A failed write ends the loop, and the write end is closed anyway so the reader
                // still sees its end.
                if (::write(fds[1], bytes.data() + i, n) < 0) break;
                if (i < 8) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::close(fds[1]);
        });
        Lines lines;
        {
            auto source = tessly::app::stdin_lines(fds[0]);
            lines = drain(*source);
        }
        // The writer has closed its end by now, since draining ended only at end of input.
        writer.join();
        ::close(fds[0]);
        EXPECT_EQ(lines, kLines);
    }
}

}  // namespace
