#include "app/query/entry_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "app/output/output_sink.h"
#include "app/output/stats_tally.h"
#include "app/output/text_printer.h"
#include "app/query/scan.h"
#include "core/line_source.h"
#include "core/message/classify.h"
#include "core/session/session_tracker.h"

namespace tessly::app {
namespace {

core::LogEntry numbered(int i, bool match, std::string_view date) {
    core::LogEntry e;
    e.line_number = static_cast<std::uint64_t>(i);
    e.timestamp = std::string(date) + " 10:00:00.000000";
    e.message = "e" + std::to_string(i) + (match ? " MATCH" : "");
    e.classification = core::classify(e.message);
    return e;
}

EntryFilter match_filter() {
    FilterArgs args;
    args.fgrep = "MATCH";
    return EntryFilter::build(args);
}

// Runs entries numbered 1..n through a scan that prints text; entries whose number is in
// `matches` carry the pattern. Returns what was printed, one token per entry ("e7"), "--" for
// group breaks and the date markers.
struct Printed {
    std::string printed;
    std::uint64_t seen = 0, matched = 0;
};

Printed run(int n, std::set<int> matches, std::size_t before, std::size_t after,
            bool stats = false) {
    const EntryFilter filter = match_filter();
    PrintOptions options;
    options.color = false;
    OutputSink out = OutputSink::in_memory();
    TextPrinter printer(options, out);
    StatsTally tally;
    EntryScan scan(filter, stats ? static_cast<ScanSink&>(tally) : printer, nullptr,
                   {before, after});
    for (int i = 1; i <= n; ++i)
        scan.handle(numbered(i, matches.count(i), i < 5 ? "2024-01-01" : "2024-01-02"), nullptr);
    Printed r;
    r.seen = scan.counts().seen;
    r.matched = scan.counts().matched;
    std::istringstream in{std::string(out.text())};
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

TEST(EntryScan, GroupsAndSeparators) {
    // Entries 5 onwards are dated the next day: a marker line precedes them.
    EXPECT_EQ(run(20, {10, 14}, 2, 0).printed, "── 2024-01-02 e8 e9 e10 -- e12 e13 e14");
    EXPECT_EQ(run(20, {10, 12}, 2, 0).printed, "── 2024-01-02 e8 e9 e10 -- e11 e12");
    EXPECT_EQ(run(20, {10, 11}, 0, 2).printed, "── 2024-01-02 e10 e11 e12 e13");
    EXPECT_EQ(run(20, {3, 10}, 0, 0).printed, "── 2024-01-01 e3 ── 2024-01-02 e10");
    EXPECT_EQ(run(20, {3, 10}, 1, 1).printed, "── 2024-01-01 e2 e3 e4 -- ── 2024-01-02 e9 e10 e11");
}

// -B far larger than the log allocates nothing up front; the entries held are bounded by bytes,
// the oldest let go first and the shortening told once in the counts.
TEST(EntryScan, BeforeContextIsBoundedByBytes) {
    const EntryFilter filter = match_filter();
    const auto held_for = [&](std::size_t before_bytes) {
        PrintOptions options;
        options.color = false;
        OutputSink out = OutputSink::in_memory();
        TextPrinter printer(options, out);
        ContextWindow window;
        window.before = 99'999'999'999;
        window.before_bytes = before_bytes;
        EntryScan scan(filter, printer, nullptr, window);
        for (int i = 1; i <= 3000; ++i) scan.handle(numbered(i, i == 3000, "2024-01-02"), nullptr);
        const std::string text(out.text());
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        EXPECT_NE(text.find("e2999\n"), std::string::npos);
        EXPECT_NE(text.find("e3000 MATCH\n"), std::string::npos);
        return std::pair{lines - 2, scan.counts().context_shortened};  // less marker and match
    };
    EXPECT_EQ(held_for(ContextWindow::kDefaultBeforeBytes),
              (std::pair<std::size_t, bool>{2999, false}));
    const auto [held, shortened] = held_for(std::size_t{1} << 20);
    EXPECT_TRUE(shortened);
    EXPECT_GT(held, 10u);
    EXPECT_LT(held, 2999u);
}

TEST(EntryScan, StatsCountsButPrintsNothing) {
    const Printed r = run(20, {3, 10}, 2, 2, true);
    EXPECT_EQ(r.printed, "");
    EXPECT_EQ(r.seen, 20u);
    EXPECT_EQ(r.matched, 2u);
}

// Writes down the events of a scan.
class Recorder final : public ScanSink {
  public:
    void matched(const core::LogEntry& e, const core::SessionView* v) override {
        add("match " + name(e, v));
    }
    void context(const core::LogEntry& e, const core::SessionView* v) override {
        add("context " + name(e, v));
    }
    void group_break() override { add("--"); }
    void file_changed(std::string_view file, std::uint64_t first_line) override {
        add("file " + std::string(file) + " from " + std::to_string(first_line));
    }
    void date_changed(std::string_view date) override { add("date " + std::string(date)); }
    void seen(const core::LogEntry& e, const core::SessionView* v) override {
        add("seen " + name(e, v));
    }
    void end(const ScanEnd& end) override {
        add("end");
        if (end.sessions) sessions = end.sessions->session_count();
    }
    SinkNeeds needs() const override { return wants; }

    SinkNeeds wants;
    std::string events;
    std::optional<std::size_t> sessions;  // the channels tracked, told at the end

  private:
    static std::string name(const core::LogEntry& e, const core::SessionView* v) {
        std::string n = e.message.substr(0, e.message.find(' '));
        if (v && v->context) n += "@" + *v->context;
        return n;
    }
    void add(const std::string& event) { events += (events.empty() ? "" : ", ") + event; }
};

// Entries 1-4 come from a.log, 5 onwards from b.log. A held entry is shown with its file and
// with its session as it was when it was read, although the tracker has moved on since.
TEST(EntryScan, HeldEntriesKeepTheirFileAndSession) {
    const EntryFilter filter = match_filter();
    Recorder sink;
    EntryScan scan(filter, sink,
                   [](std::uint64_t line) -> std::optional<SourceAt> {
                       return line < 5 ? SourceAt{"a.log", 1} : SourceAt{"b.log", 5};
                   },
                   {2, 1});
    core::SessionView session;
    for (int i = 1; i <= 9; ++i) {
        session.context = "ctx" + std::to_string(i);
        scan.handle(numbered(i, i == 5 || i == 9, "2024-01-01"), &session);
    }
    sink.end({});
    EXPECT_EQ(
        sink.events,
        "file a.log from 1, date 2024-01-01, context e3@ctx3, context e4@ctx4, file b.log from 5, "
        "match e5@ctx5, context e6@ctx6, --, context e7@ctx7, context e8@ctx8, "
        "match e9@ctx9, end");
    EXPECT_EQ(scan.counts().seen, 9u);
    EXPECT_EQ(scan.counts().matched, 2u);
}

// A near match is counted, and shown as context like any other entry.
TEST(EntryScan, KeptOutEntriesAreCountedAndShownAsContext) {
    FilterArgs args;
    args.uuid = {"aaaaaaaa"};
    args.fgrep = "bridge";
    const EntryFilter filter = EntryFilter::build(args);
    Recorder sink;
    EntryScan scan(filter, sink, nullptr, {0, 1});
    auto entry = [](std::string_view uuid, std::string message) {
        core::LogEntry e;
        e.uuid = std::string(uuid);
        e.message = std::move(message);
        e.classification = core::classify(e.message);
        return e;
    };
    scan.handle(entry("aaaaaaaa-1111-4111-8111-111111111111", "bridge one"), nullptr);
    scan.handle(entry("bbbbbbbb-2222-4222-8222-222222222222", "bridge to aaaaaaaa"), nullptr);
    scan.handle(entry("bbbbbbbb-2222-4222-8222-222222222222", "bridge to aaaaaaaa"), nullptr);
    EXPECT_EQ(sink.events, "match bridge, context bridge");
    EXPECT_EQ(scan.counts().kept_out[KeptOutReason::UuidElsewhere], 2u);
}

// What a sink asks for changes what the scan does: a sink that sees every entry gets them all
// built, although the filter's gate could skip most; one that needs sessions gets views and,
// at the end, the tracker, although the options track none.
TEST(Scan, FollowsWhatTheSinkNeeds) {
    constexpr std::string_view kLog =
        "aaaaaaaa-1111-4111-8111-111111111111 2024-03-05 10:00:00.000000 [NOTICE] "
        "switch_channel.c:1142 New Channel sofia/internal/1000@10.0.0.5 "
        "[aaaaaaaa-1111-4111-8111-111111111111]\n"
        "aaaaaaaa-1111-4111-8111-111111111111 2024-03-05 10:00:00.100000 [INFO] "
        "mod_dialplan_xml.c:637 Processing 1000 <1000>->2000 in context default\n"
        "2024-03-05 10:00:00.500000 [INFO] mod_sofia.c:100 Hangup is not on this line\n"
        "bbbbbbbb-2222-4222-8222-222222222222 2024-03-05 10:00:01.000000 [NOTICE] "
        "switch_channel.c:1142 New Channel sofia/internal/1001@10.0.0.6 "
        "[bbbbbbbb-2222-4222-8222-222222222222]\n";
    FilterArgs args;
    args.fgrep = "Hangup";
    const EntryFilter filter = EntryFilter::build(args);
    struct Case {
        SinkNeeds needs;
        const char* events;
        std::optional<std::size_t> sessions;
    } const cases[] = {
        {{}, "file a.log from 1, date 2024-03-05, match Hangup, end", {}},
        {{.every_entry = true},
         "seen New, seen Processing, seen Hangup, file a.log from 1, date 2024-03-05, match "
         "Hangup, "
         "seen New, end",
         {}},
        {{.changes = false, .sessions = true}, "match Hangup, end", 2},
        {{.changes = false, .every_entry = true, .sessions = true},
         "seen New, seen Processing@default, seen Hangup, match Hangup, seen New, end",
         2},
    };
    for (const Case& c : cases) {
        Recorder sink;
        sink.wants = c.needs;
        std::vector<ScanSource> sources;
        sources.push_back({"a.log", std::make_unique<core::MemoryLineSource>(
                                        core::MemoryLineSource::from_text(kLog))});
        ScanSettings settings;
        settings.skip_unmatchable = true;
        const RunTally tally = scan(sink, std::move(sources), filter, settings);
        EXPECT_EQ(sink.events, c.events);
        EXPECT_EQ(tally.seen, 4u);
        EXPECT_EQ(tally.matched, 1u);
        EXPECT_EQ(sink.sessions, c.sessions) << c.events;
    }
}

}  // namespace
}  // namespace tessly::app
