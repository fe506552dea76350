// A selective scan passes over runs of lines that cannot hold its needle. Over generated logs
// full of glued records, cut records, invalid UTF-8 and a line longer than the reader hands out
// whole, in several files, it must print and count exactly what the scan that reads every
// entry does: line numbers, file markers, kept-out counts, warnings with their line numbers.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/byte_reader.h"
#include "app/files/file_lines.h"
#include "app/files/files_test_support.h"
#include "app/output/output_sink.h"
#include "app/output/text_printer.h"
#include "app/query/scan.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::string printed;
    RunTally tally;
    std::vector<std::string> warnings;
};

class ScanAheadTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new test::ScratchDir();
        const fs::path log = dir_->path() / "log";
        const std::string cmd = std::string(TESSLY_LOGGEN) + " --out " + log.string() +
                                " --manifest " + (dir_->path() / "manifest").string() +
                                " --size 3M --seed 5 --cut-rate 0.3 --bad-utf8-rate 0.2"
                                " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        std::ifstream manifest(dir_->path() / "manifest");
        for (std::string line; std::getline(manifest, line);)
            if (line.starts_with("needle\t")) needle_ = line.substr(7, 36);
        ASSERT_EQ(needle_.size(), 36u);

        // Three files cut at arbitrary lines, so that entries and records are cut by file
        // boundaries; the second one holds a line longer than its reader hands out whole, with
        // the needle on both sides of the cut.
        std::ifstream in(log, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const std::size_t thirds[] = {0, lines.size() / 3 + 7, 2 * lines.size() / 3 - 5,
                                      lines.size()};
        for (int f = 0; f < 3; ++f) {
            std::string text;
            for (std::size_t i = thirds[f]; i < thirds[f + 1]; ++i) {
                text += lines[i] + '\n';
                if (f == 1 && i == thirds[f] + 100)
                    text += needle_ + " EXECUTE " + std::string(9000, 'x') + needle_ + '\n';
            }
            test::write_file(file(f), text);
        }
    }
    static void TearDownTestSuite() { delete dir_; }

    static fs::path file(int f) { return dir_->path() / ("part" + std::to_string(f)); }

    static Outcome run(const FilterArgs& args, bool skip) {
        std::vector<ScanSource> sources;
        for (int f = 0; f < 3; ++f) {
            std::string error;
            const int fd = open_file(file(f), error);
            // Small buffers and a low cap on whole lines for the second file.
            const std::size_t buffer = f == 1 ? 2048 : ByteReader::kDefaultBuffer;
            const std::size_t longest = f == 1 ? 4000 : kLongLine;
            auto reader =
                std::make_unique<ByteReader>(std::make_unique<FdInput>(fd, true), buffer, longest);
            sources.push_back({file(f).filename().string(),
                               std::make_unique<FileLines>(std::move(reader), file(f).string())});
        }
        const EntryFilter filter = EntryFilter::build(args);
        PrintOptions options;
        options.color = false;
        options.line_numbers = true;
        OutputSink out = OutputSink::in_memory();
        TextPrinter printer(options, out);
        ScanSettings settings;
        settings.skip_unmatchable = skip;
        Outcome o;
        test::LogCapture capture;
        o.tally = scan(printer, std::move(sources), filter, settings);
        o.printed = std::string(out.text());
        o.warnings = capture.records();
        return o;
    }

    static void expect_same(const FilterArgs& args) {
        const Outcome plain = run(args, false);
        const Outcome ahead = run(args, true);
        EXPECT_FALSE(plain.printed.empty());
        EXPECT_EQ(ahead.printed, plain.printed);
        EXPECT_EQ(ahead.tally.seen, plain.tally.seen);
        EXPECT_EQ(ahead.tally.matched, plain.tally.matched);
        EXPECT_EQ(ahead.tally.kept_out.by_reason, plain.tally.kept_out.by_reason);
        EXPECT_EQ(ahead.tally.lines_read, plain.tally.lines_read);
        EXPECT_EQ(ahead.tally.orphan_lines, plain.tally.orphan_lines);
        EXPECT_EQ(ahead.warnings, plain.warnings);
    }

    static inline test::ScratchDir* dir_ = nullptr;
    static inline std::string needle_;
};

TEST_F(ScanAheadTest, LogHasInvalidTextAndALongLine) {
    const Outcome plain = run({}, false);
    std::size_t invalid = 0, long_lines = 0;
    for (const auto& w : plain.warnings) {
        invalid += w.find("UTF-8") != std::string::npos;
        long_lines += w.find("longer") != std::string::npos;
    }
    EXPECT_GE(invalid, 3u);
    EXPECT_GE(long_lines, 1u);
}

TEST_F(ScanAheadTest, SameOutputAndCountsAsReadingEveryEntry) {
    std::string upper = needle_;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<FilterArgs> cases(5);
    cases[0].uuid = {needle_};
    cases[1].uuid = {upper};  // UUIDs match in any case
    cases[2].uuid = {needle_};
    cases[2].fgrep = "EXECUTE";
    cases[3].fgrep = "Hangup";
    cases[4].fgrep = needle_;  // the same needle, also where -u does not look
    for (const FilterArgs& args : cases) {
        SCOPED_TRACE((args.uuid.empty() ? "" : "-u " + args.uuid.front()) + " --fgrep " +
                     args.fgrep.value_or(""));
        expect_same(args);
    }
}

}  // namespace
}  // namespace tessly::app
