#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/files/files_test_support.h"
#include "app/output/output_sink.h"
#include "app/commands/search_command.h"
#include "core/decode.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

struct Output {
    std::string out, err;
};

// The first figure of the summary: "{n} entries, ...".
std::uint64_t entries_counted(const std::string& err) {
    const std::size_t at = err.find(" entries, ");
    if (at == std::string::npos) return 0;
    const std::size_t line = err.rfind('\n', at);
    return std::stoull(err.substr(line == std::string::npos ? 0 : line + 1));
}

// Runs `search` in this process, its output and notes kept in memory.
Output run_search(const Cli& cli, std::uint64_t seek_min_size) {
    OutputSink sink = OutputSink::in_memory();
    std::ostringstream notes;
    search_command(cli, sink, notes, seek_min_size);
    sink.flush();
    return {std::string(sink.text()), notes.str()};
}

// A generated log over three hours whose clock steps back by up to 10 minutes every 20
// minutes, searched from bounds all over it: read from the seek point, the output is the full
// scan's, line numbers included.
class SearchTimeSeek : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new fs::path(fs::temp_directory_path() /
                            ("tessly-time-seek-" + std::to_string(::getpid())));
        fs::create_directories(*dir_);
        const std::string command =
            std::string(TESSLY_LOGGEN) + " --out " + (*dir_ / "freeswitch.log").string() +
            " --size 4M --cps 0.01 --clock-steps 1200 --seed 3 --bad-utf8-rate 0.5 >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }

    static Cli search(const std::string& from) {
        Cli cli;
        cli.command = Command::Search;
        cli.color = "never";
        cli.search.yes = true;
        cli.search.file = {(*dir_ / "freeswitch.log").string()};
        cli.search.from = from;
        cli.search.filter.line_numbers = true;
        return cli;
    }

    static fs::path* dir_;
};

fs::path* SearchTimeSeek::dir_ = nullptr;

TEST_F(SearchTimeSeek, OutputEqualsTheFullScan) {
    const char* const bounds[] = {
        "2024-03-05 07:00",    "2024-03-05 08:05", "2024-03-05 08:50", "2024-03-05 09:20:30",
        "2024-03-05 10:03:17", "2024-03-05 10:41", "2024-03-05 11:15", "2024-03-05 11:30",
    };
    int printed = 0;
    for (const char* from : bounds) {
        for (int variant = 0; variant < 3; ++variant) {
            Cli cli = search(from);
            if (variant == 0) cli.search.filter.level = "err";
            if (variant == 1) {
                cli.search.filter.grep = "Channel|hangup";
                cli.search.context = 2;
            }
            if (variant == 2) {
                cli.search.filter.fgrep = "INVITE";
                cli.search.filter.line_numbers = false;
            }
            const Output full = run_search(cli, UINT64_MAX);
            const Output seeked = run_search(cli, 0);
            EXPECT_EQ(seeked.out, full.out) << from << " variant " << variant;
            if (!full.out.empty()) ++printed;
        }
    }
    EXPECT_GE(printed, 15);
}

// The summary says where reading started, and counts only the entries from there.
TEST_F(SearchTimeSeek, SummaryTellsWhereReadingStarted) {
    Cli cli = search("2024-03-05 10:00");
    cli.search.filter.stats = true;
    const Output full = run_search(cli, UINT64_MAX);
    test::LogCapture warnings;
    const Output seeked = run_search(cli, 0);
    EXPECT_EQ(seeked.out, full.out);
    const std::string file = (*dir_ / "freeswitch.log").string();
    const auto at = seeked.err.find(file + ": started at line ");
    ASSERT_NE(at, std::string::npos) << seeked.err;
    EXPECT_EQ(full.err.find("started at line"), std::string::npos) << full.err;
    const std::uint64_t line = std::stoull(seeked.err.substr(at + file.size() + 18));
    // That line is a timestamped line at or after the bound minus 15 minutes.
    std::ifstream in(file);
    std::string text;
    for (std::uint64_t i = 0; i < line; ++i) std::getline(in, text);
    const std::size_t stamp = text.find("2024-03-05 ");
    ASSERT_NE(stamp, std::string::npos) << text;
    EXPECT_GE(text.substr(stamp, 16), "2024-03-05 09:45") << text;
    EXPECT_LT(entries_counted(seeked.err), entries_counted(full.err));

    // Warnings about lines that are not UTF-8 still give the file's line numbers.
    int warned = 0;
    const std::string numbered = "warning: " + file + ":";
    for (const std::string& record : warnings.records()) {
        if (!record.starts_with(numbered) || record.find(": invalid UTF-8") == std::string::npos)
            continue;
        const std::uint64_t bad = std::stoull(record.substr(numbered.size()));
        EXPECT_GE(bad, line);
        std::ifstream again(file);
        for (std::uint64_t i = 0; i < bad; ++i) std::getline(again, text);
        EXPECT_FALSE(core::is_valid_utf8(text)) << "line " << bad << ": " << text;
        ++warned;
    }
    EXPECT_GT(warned, 0);
}

}  // namespace
}  // namespace tessly::app
