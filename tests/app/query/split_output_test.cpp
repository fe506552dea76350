// `read` of a large file in two parts at once against the one scan over it: the same bytes out,
// the same warnings in the same order and the same tally, with line numbers, JSON, filters,
// a day changing near the cut, invalid UTF-8 after the cut, and lines cut for length on either
// side (one before the cut numbers the later part's lines otherwise, which reads it again).

#include "app/query/split_output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/files/files_test_support.h"
#include "app/output/output_sink.h"
#include "app/query/split_test_support.h"

namespace tessly::app {
namespace {

constexpr SplitLimits kLimits{.min_size = 0, .longest_line = 64 * 1024};

struct Shown {
    std::string out;
    std::vector<std::string> warnings;
    RunTally tally;
};

Shown one_scan(const std::filesystem::path& path, const FilterArgs& args,
               const PrintOptions& options) {
    std::vector<DeferredDiagnostic> logged;
    Shown shown;
    OutputSink out = OutputSink::in_memory();
    {
        const DeferDiagnostics defer(logged);
        std::vector<ScanSource> sources;
        sources.push_back(test::whole_file(path, kLimits.longest_line));
        std::ostringstream notes;
        shown.tally =
            scan_query(out, notes, std::move(sources), EntryFilter::build(args), options, args, {});
    }
    shown.out = std::string(out.text());
    shown.warnings = test::payloads(logged);
    return shown;
}

std::optional<Shown> split_scan(const std::filesystem::path& path, const FilterArgs& args,
                                const PrintOptions& options) {
    std::vector<DeferredDiagnostic> logged;
    OutputSink out = OutputSink::in_memory();
    std::optional<RunTally> tally;
    {
        const DeferDiagnostics defer(logged);
        tally = split_output_scan(path, out, EntryFilter::build(args), options, args, kLimits);
    }
    if (!tally) return std::nullopt;
    return Shown{std::string(out.text()), test::payloads(logged), std::move(*tally)};
}

struct Way {
    std::string name;
    FilterArgs args;
    PrintOptions options;
};

std::vector<Way> ways() {
    Way all{"all -n --unclassified", {}, {}};
    all.args.unclassified = true;
    all.options.color = false;
    all.options.line_numbers = all.args.line_numbers = true;
    Way errors{"-l err, colour", {}, {}};
    errors.args.level = "err";
    Way json{"--json -l warning", {}, {}};
    json.args.json = true;
    json.args.level = "warning";
    Way text{"--fgrep --blocks -n", {}, {}};
    text.args.fgrep = "sip:";
    text.options.blocks = text.args.blocks = true;
    text.options.line_numbers = text.args.line_numbers = true;
    return {all, errors, json, text};
}

class SplitOutputTest : public ::testing::Test {
  protected:
    std::filesystem::path generate(const std::string& name, const std::string& options) {
        const auto path = dir_ / name;
        test::generate_log(path, "--size 2M --cut-rate 0.2 " + options);
        return path;
    }

    void compare(const std::filesystem::path& path) {
        for (const Way& way : ways()) {
            SCOPED_TRACE(path.filename().string() + " " + way.name);
            const auto split = split_scan(path, way.args, way.options);
            ASSERT_TRUE(split.has_value()) << "no place to cut";
            const Shown one = one_scan(path, way.args, way.options);
            EXPECT_FALSE(one.out.empty());
            EXPECT_TRUE(split->out == one.out) << "the output differs";
            EXPECT_EQ(split->warnings, one.warnings);
            EXPECT_EQ(split->tally.seen, one.tally.seen);
            EXPECT_EQ(split->tally.matched, one.tally.matched);
            EXPECT_EQ(split->tally.lines_read, one.tally.lines_read);
            EXPECT_EQ(split->tally.kept_out.by_reason, one.tally.kept_out.by_reason);
            EXPECT_EQ(split->tally.unclassified_lines, one.tally.unclassified_lines);
        }
    }

    test::ScratchDir dir_;
};

TEST_F(SplitOutputTest, GeneratedLogsShowAsOneScan) {
    // Midnight falls near the middle: the later part starts on the day the first part ends
    // with or on the next one, depending on the filter.
    compare(generate("midnight.log", "--seed 1 --start '2024-03-05 23:58:37' --bad-utf8-rate 0"));
    compare(generate("latin1.log", "--seed 2 --bad-utf8-rate 0.3"));
    const std::string both_days = one_scan(dir_ / "midnight.log", {}, {}).out;
    EXPECT_NE(both_days.find("2024-03-06"), std::string::npos);
}

// A line cut for length and invalid UTF-8 on either side of the cut. Before the cut, its
// pieces count as lines, so the later part is read again with the numbers one scan gives it;
// after the cut, its warning comes between the invalid lines' as one scan writes them.
TEST_F(SplitOutputTest, LongLinesAndInvalidLinesAroundTheCut) {
    const std::string text = test::read_all(generate("clean.log", "--seed 3 --bad-utf8-rate 0"));
    auto line_start = [&](double share) { return text.find('\n', text.size() * share) + 1; };
    auto latin1_at = [&](std::string& t, double share) {
        const std::size_t at = t.find(" [DEBUG] ", static_cast<std::size_t>(t.size() * share));
        t[t.find(' ', at + 9) + 1] = '\xe9';
    };
    std::string before = text;
    before.insert(line_start(0.25), std::string(200 * 1024, 'x') + "\n");
    latin1_at(before, 0.8);
    test::write_file(dir_ / "long-before.log", before);
    compare(dir_ / "long-before.log");

    std::string after = text;
    latin1_at(after, 0.6);
    after.insert(line_start(0.7), std::string(200 * 1024, 'y') + "\n");
    latin1_at(after, 0.9);
    test::write_file(dir_ / "long-after.log", after);
    compare(dir_ / "long-after.log");
    const auto warnings = one_scan(dir_ / "long-after.log", {}, {}).warnings;
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[1].find("longer than"), std::string::npos);
}

TEST_F(SplitOutputTest, OnlyWhatOneMatchAtATimeShows) {
    const auto path = generate("small.log", "--seed 4");
    OutputSink small = OutputSink::in_memory();
    EXPECT_FALSE(split_output_scan(path, small, EntryFilter::build({}), {}, {}).has_value())
        << "under the size";
    for (auto set : {&FilterArgs::session, &FilterArgs::calls, &FilterArgs::stats}) {
        FilterArgs args;
        args.*set = true;
        OutputSink out = OutputSink::in_memory();
        EXPECT_FALSE(split_output_scan(path, out, EntryFilter::build(args), {}, args, kLimits));
        EXPECT_TRUE(out.text().empty());
    }
}

}  // namespace
}  // namespace tessly::app
