// --stats of a large file in two parts at once against the one scan over it: the same tally and
// the same warnings in the same order, wherever the invalid UTF-8 lines and lines cut for length
// fall, and with a filter.

#include "app/query/split_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/files/files_test_support.h"
#include "app/output/stats_tally.h"
#include "app/query/split_test_support.h"

namespace tessly::app {
namespace {

constexpr SplitLimits kLimits{.min_size = 0, .longest_line = 64 * 1024};

struct Outcome {
    RunTally tally;
    std::vector<std::string> warnings;
};

Outcome one_scan(const std::filesystem::path& path, const FilterArgs& args) {
    std::vector<DeferredDiagnostic> logged;
    Outcome out;
    {
        const DeferDiagnostics defer(logged);
        std::vector<ScanSource> sources;
        sources.push_back(test::whole_file(path, kLimits.longest_line));
        StatsTally stats;
        ScanSettings settings;
        settings.unclassified = args.unclassified;
        out.tally = scan(stats, std::move(sources), EntryFilter::build(args), settings);
        out.tally.field_spans = stats.field_spans();
    }
    out.warnings = test::payloads(logged);
    return out;
}

std::optional<Outcome> split_scan(const std::filesystem::path& path, const FilterArgs& args) {
    std::vector<DeferredDiagnostic> logged;
    std::optional<RunTally> tally;
    {
        const DeferDiagnostics defer(logged);
        tally = split_stats_scan(path, EntryFilter::build(args), args, kLimits);
    }
    if (!tally) return std::nullopt;
    return Outcome{std::move(*tally), test::payloads(logged)};
}

void expect_same(const Outcome& split, const Outcome& one) {
    EXPECT_EQ(split.tally.seen, one.tally.seen);
    EXPECT_EQ(split.tally.matched, one.tally.matched);
    EXPECT_EQ(split.tally.lines_read, one.tally.lines_read);
    EXPECT_EQ(split.tally.orphan_lines, one.tally.orphan_lines);
    EXPECT_EQ(split.tally.failed_inputs, one.tally.failed_inputs);
    EXPECT_EQ(split.tally.unclassified_lines, one.tally.unclassified_lines);
    const FieldSpanTally &a = split.tally.field_spans, &b = one.tally.field_spans;
    EXPECT_EQ(a.entries_with_spans, b.entries_with_spans);
    EXPECT_EQ(a.in_messages, b.in_messages);
    EXPECT_EQ(a.in_attached, b.in_attached);
    EXPECT_EQ(a.by_name, b.by_name);
    EXPECT_EQ(split.warnings, one.warnings);
}

class SplitStatsTest : public ::testing::Test {
  protected:
    // A generated log of `size` with the given share of calls with Latin-1 caller names.
    std::filesystem::path generate(const std::string& name, const std::string& size,
                                   const std::string& bad_utf8_rate, int seed) {
        const auto path = dir_ / name;
        test::generate_log(path, "--size " + size + " --seed " + std::to_string(seed) +
                                     " --cut-rate 0.2 --bad-utf8-rate " + bad_utf8_rate);
        return path;
    }

    // Both ways over `path`; the file must be split.
    void compare(const std::filesystem::path& path, const FilterArgs& args) {
        const auto split = split_scan(path, args);
        ASSERT_TRUE(split.has_value()) << "no place to cut " << path;
        expect_same(*split, one_scan(path, args));
    }

    test::ScratchDir dir_;
};

TEST_F(SplitStatsTest, TalliesAndWarningsAreTheOneScans) {
    FilterArgs all;
    all.stats = true;
    all.unclassified = true;
    FilterArgs errors = all;
    errors.level = "err";
    FilterArgs text = all;
    text.fgrep = "sip:";
    struct Case {
        std::string rate;  // a few invalid lines, so that the later part's are shown too
        int seed;
    };
    for (const Case& c : {Case{"0", 1}, Case{"0.004", 2}, Case{"0.3", 3}}) {
        const auto path = generate("gen-" + std::to_string(c.seed) + ".log", "3M", c.rate, c.seed);
        for (const FilterArgs* args : {&all, &errors, &text}) {
            SCOPED_TRACE(path.string() + (args->level ? " -l err" : args->fgrep ? " -F" : ""));
            compare(path, *args);
        }
    }
}

// Invalid lines only after the cut, first fewer than are shown and then more: the later part's
// notes are numbered from the file's start and shown before the closing count.
TEST_F(SplitStatsTest, InvalidLinesAfterTheCutAreNumberedAndCounted) {
    FilterArgs args;
    args.stats = true;
    const std::string text = test::read_all(generate("clean.log", "2M", "0", 4));
    for (int bad : {2, 9}) {
        // Latin-1 bytes in the messages of lines in the last quarter.
        std::string changed = text;
        std::size_t at = changed.size() * 3 / 4;
        for (int i = 0; i < bad; ++i) {
            at = changed.find(" [DEBUG] ", at + 1);
            ASSERT_NE(at, std::string::npos);
            changed[changed.find(' ', at + 9) + 1] = '\xe9';  // the message's first byte
        }
        const auto path = dir_ / ("bad-" + std::to_string(bad) + ".log");
        test::write_file(path, changed);
        SCOPED_TRACE(path.string());
        compare(path, args);
        EXPECT_EQ(one_scan(path, args).warnings.size(), bad <= 5 ? bad : 6u);
    }
}

// A line cut for length after the cut: its warning is told where the one scan tells it, among
// the invalid lines'. One before the cut: its pieces count as lines, so the later part's lines
// are numbered otherwise by the other thread, and the part is read again after the first.
TEST_F(SplitStatsTest, LongLinesOnEitherSideOfTheCut) {
    FilterArgs args;
    args.stats = true;
    args.unclassified = true;
    const auto path = generate("long.log", "2M", "0", 5);
    const std::string text = test::read_all(path);
    for (double share : {0.25, 0.875}) {
        std::string changed = text;
        const std::size_t at = changed.find('\n', changed.size() * share) + 1;
        changed.insert(at, std::string(200 * 1024, 'x') + "\n");
        // An invalid line on either side of the long one, numbered in its warning.
        for (double bad : {0.8, 0.95}) {
            const std::size_t debug = changed.find(" [DEBUG] ", changed.size() * bad);
            changed[changed.find(' ', debug + 9) + 1] = '\xe9';
        }
        const auto with_long = dir_ / ("long-" + std::to_string(share) + ".log");
        test::write_file(with_long, changed);
        SCOPED_TRACE(with_long.string());
        compare(with_long, args);
        const auto one = one_scan(with_long, args);
        bool long_line = false;
        for (const auto& w : one.warnings) long_line = long_line || w.find("longer than") != w.npos;
        EXPECT_TRUE(long_line) << "the long line's warning";
    }
}

TEST_F(SplitStatsTest, OnlyLargePlainFilesAreSplit) {
    FilterArgs args;
    args.stats = true;
    const auto path = generate("small.log", "1M", "0", 6);
    EXPECT_FALSE(split_stats_scan(path, EntryFilter::build(args), args).has_value());
    const auto xz = dir_ / "small.log.xz";
    test::write_file(xz, test::xz_compress(test::read_all(path)));
    EXPECT_FALSE(split_stats_scan(xz, EntryFilter::build(args), args, kLimits).has_value());
    FilterArgs session = args;
    session.session = true;
    EXPECT_FALSE(split_stats_scan(path, EntryFilter::build(session), session, kLimits));
}

}  // namespace
}  // namespace tessly::app
