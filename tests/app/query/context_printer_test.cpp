#include "app/query/context_printer.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/output/output_sink.h"
#include "core/message/classify.h"

namespace tessly::app {
namespace {

// Runs entries numbered 1..n through a context printer; entries whose number
// is in `matches` carry the pattern. Returns what was printed, one token per
// entry ("e7"), "--" for separators and the date markers.
struct Printed {
    std::string printed;
    std::uint64_t seen = 0, matched = 0;
};

Printed run(int n, std::set<int> matches, std::size_t before, std::size_t after,
            bool stats = false) {
    FilterArgs args;
    args.fgrep = "MATCH";
    const EntryFilter filter = EntryFilter::build(args);
    PrintOptions options;
    options.no_color = true;

    OutputSink sink = OutputSink::in_memory();
    ContextPrinter printer(options, sink, filter, nullptr, before, after, stats);
    for (int i = 1; i <= n; ++i) {
        core::LogEntry e;
        e.timestamp = i < 5 ? "2024-01-01 10:00:00.000000" : "2024-01-02 10:00:00.000000";
        e.message = "e" + std::to_string(i) + (matches.count(i) ? " MATCH" : "");
        e.classification = core::classify(e.message);
        printer.handle(e, nullptr);
    }
    Printed r;
    r.seen = printer.seen();
    r.matched = printer.matched();
    std::istringstream in{std::string(sink.text())};
    std::string l;
    while (std::getline(in, l)) {
        const auto at = l.find("[general] ");
        std::string token = at == std::string::npos ? l : l.substr(at + 10);
        if (token.size() > 6 && token.substr(token.size() - 6) == " MATCH")
            token.resize(token.size() - 6);
        r.printed += (r.printed.empty() ? "" : " ") + token;
    }
    return r;
}

TEST(ContextPrinter, GroupsAndSeparators) {
    // Entries 5 onwards are dated the next day: a marker line precedes them.
    EXPECT_EQ(run(20, {10, 14}, 2, 0).printed, "── 2024-01-02 e8 e9 e10 -- e12 e13 e14");
    EXPECT_EQ(run(20, {10, 12}, 2, 0).printed, "── 2024-01-02 e8 e9 e10 -- e11 e12");
    EXPECT_EQ(run(20, {10, 11}, 0, 2).printed, "── 2024-01-02 e10 e11 e12 e13");
    EXPECT_EQ(run(20, {3, 10}, 0, 0).printed, "── 2024-01-01 e3 ── 2024-01-02 e10");
    EXPECT_EQ(run(20, {3, 10}, 1, 1).printed, "── 2024-01-01 e2 e3 e4 -- ── 2024-01-02 e9 e10 e11");
}

TEST(ContextPrinter, StatsCountsButPrintsNothing) {
    const Printed r = run(20, {3, 10}, 2, 2, true);
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.seen, 20u);
    EXPECT_EQ(r.matched, 2u);
}

}  // namespace
}  // namespace tessly::app
