/*
 * Tests plan_skip, which looks ahead over a run of text and decides how many whole lines and
 * entries can be passed without building them, stopping where the stream must read lines itself.
 * It is given the run, the byte offset of a search hit (npos for none), a SkipStart telling
 * whether a skimmed entry of some channel is still open, and a RecordSplitter whose state it
 * advances. The plan reports the lines and bytes passed, the entries among them, how many lines
 * after that must be read one by one, and the last timestamp seen in the passed lines.
 */
#include "core/entry/entry_skip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessly::core {
namespace {

const std::string kA = "0f6d3a2e-5b8c-4d1e-9f2a-7c3b1e4d5a60";
const std::string kB = "1a2b3c4d-5b8c-4d1e-9f2a-7c3b1e4d5a61";

std::string full(const std::string& uuid, const std::string& message) {
    return uuid + " 2024-01-15 10:00:00.000001 97.50% [DEBUG] sofia.c:1 " + message;
}
std::string stamped(const std::string& message) {
    return "2024-01-15 10:00:01.000002 [INFO] switch.c:2 " + message;
}

// One scenario: the physical lines, where the hit falls, and the counts the plan must report.
struct Case {
    const char* what;
    bool skimming;  // a skimmed entry of channel kA is open
    std::vector<std::string> lines;
    int hit;  // index of the line holding the term, -1 for none
    std::uint64_t lines_passed, entries, read_one_by_one;
};

// The last entry start of a run is never passed, since that entry may go on beyond the run. A hit
// stops the pass at the start of the entry holding it, and the lines from there to the hit,
// inclusive, are read one by one: in the second case the entry of kB opens at index 1 and the hit
// is at 3, so one line is passed and three are read.
TEST(PlanSkip, StopsWhereTheStreamMustLook) {
    // A full line of over 2100 bytes with a timestamped record glued onto its end, long enough to
    // reach the write buffer's cut.
    const std::string glued = full(kA, std::string(2100, 'x')) + stamped("glued");
    const std::string compare = "Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8:8000:20:64000:1]";
    // clang-format off
    const std::vector<Case> cases = {
        {"whole entries up to the run's last entry start", false,
         {full(kA, "one"), "Variable: x", full(kB, "two"), kB + " line", stamped("three")},
         -1, 4, 2, 0},
        {"the hit's entry begins before it", false,
         {full(kA, "one"), full(kB, "two"), "Variable: x", "Variable: hit", full(kA, "four")},
         3, 1, 1, 3},
        {"the hit on an entry's first line", false,
         {full(kA, "one"), full(kB, "hit")},
         1, 1, 1, 1},
        {"the skimmed entry goes on, then ends", true,
         {kA + " more of it", "Variable: x", full(kB, "two"), full(kB, "three")},
         -1, 3, 1, 0},
        {"the skimmed entry holds the hit", true,
         {"Variable: hit", full(kB, "two")},
         0, 0, 0, 1},
        {"an EXECUTE line of the same channel begins an entry", true,
         {kA + " EXECUTE set(x=1)", kA + " more", full(kB, "b")},
         -1, 2, 1, 0},
        {"an orphan line", false,
         {"Variable: x", full(kA, "one")},
         -1, 0, 0, 1},
        {"a leading blank line", false,
         {"", full(kA, "one")},
         -1, 0, 0, 1},
        {"a codec negotiation takes in its channel's later records", false,
         {full(kA, "one"), full(kA, "Audio " + compare), full(kA, "Audio " + compare),
          full(kB, "Audio " + compare), full(kB, "Video " + compare), full(kB, "x")},
         -1, 5, 4, 0},
        {"glued records, even on an entry's first line", false,
         {full(kB, "one"), "Variable: x", full(kA, "two"), glued, full(kA, "b")},
         -1, 2, 1, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string run;
        std::size_t hit = std::string_view::npos;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            // The hit offset lands mid-line, so the plan must find the line holding it rather than
            // a line start.
            if (static_cast<int>(i) == c.hit) hit = run.size() + c.lines[i].size() / 2;
            run += c.lines[i] + '\n';
        }
        SkipStart start;
        start.skimming = c.skimming;
        if (c.skimming) start.uuid = kA;
        RecordSplitter splitter;
        // The splitter is passed by reference, so its state after planning is the one for the
        // first line not passed.
        const SkipPlan plan = plan_skip(run, hit, start, splitter);
        EXPECT_EQ(plan.lines, c.lines_passed);
        EXPECT_EQ(plan.entries, c.entries);
        EXPECT_EQ(plan.read_one_by_one, c.read_one_by_one);
        std::size_t bytes = 0;
        // Each passed line counts its bytes plus one for its line feed.
        for (std::uint64_t i = 0; i < c.lines_passed; ++i) bytes += c.lines[i].size() + 1;
        EXPECT_EQ(plan.bytes, bytes);
    }
}

// The timestamp later entries inherit, and the splitter's state, are those before the first
// line not passed.
TEST(PlanSkip, CarriesTheLastTimestampPassed) {
    const std::string run = full(kA, "one") + '\n' + stamped("two") + '\n' +
                            "2024-01-15 10:00:09.000009 [INFO] switch.c:2 three\n";
    RecordSplitter splitter;
    // Of three lines only two are passed, since the third starts the run's last entry, so the
    // carried timestamp is the second line's and not the third's.
    const SkipPlan plan = plan_skip(run, std::string_view::npos, SkipStart{}, splitter);
    EXPECT_EQ(plan.lines, 2u);
    ASSERT_TRUE(plan.last_timestamp);
    EXPECT_EQ(*plan.last_timestamp, "2024-01-15 10:00:01.000002");
}

}  // namespace
}  // namespace tessly::core
