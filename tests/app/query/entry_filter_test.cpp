/*
 * Tests EntryFilter::build and the filter it returns: option values refused as usage errors with
 * their messages, date bounds, level, category, UUID and codec filters, and verdicts that say why
 * a near match was kept out. Helpers turn a UUID, level, message and time into a log line and then
 * an entry, build filters while discarding or capturing notes, and capture the printed form of a
 * UsageError. report_kept_out is checked turning counts of kept-out entries into a note and a
 * hint.
 */
#include "app/query/entry_filter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/error.h"
#include "core/message/classify.h"
#include "support/entry_builder.h"

namespace tessly::app {
namespace {

// Two UUIDs with distinct first groups, so a prefix needle picks out one of them.
constexpr std::string_view kA = "aaaaaaaa-1111-4111-8111-111111111111";
constexpr std::string_view kB = "bbbbbbbb-2222-4222-8222-222222222222";

core::LogEntry entry(std::string_view line, std::initializer_list<std::string_view> attached = {}) {
    core::LogEntry e = testing::make_entry(line, attached);
    return e;
}

std::string line(std::string_view uuid, std::string_view level, std::string_view message,
                 std::string_view stamp = "2024-01-15 12:00:00.000000") {
    // An empty UUID leaves the column out, so the line's only UUID can be in its message.
    std::string l = uuid.empty() ? "" : std::string(uuid) + " ";
    return l + std::string(stamp) + " [" + std::string(level) + "] x.c:1 " + std::string(message);
}

EntryFilter build(FilterArgs args, std::optional<std::string> from = std::nullopt,
                  std::optional<std::string> until = std::nullopt, std::ostream* notes = nullptr) {
    std::ostringstream ignored;
    // Notes go to a throwaway stream unless the caller supplies one.
    return EntryFilter::build(args, from, until, notes ? *notes : ignored);
}

// What the program shows of the usage error `build` throws.
std::string failure(FilterArgs args, std::optional<std::string> from = std::nullopt,
                    std::optional<std::string> until = std::nullopt) {
    std::ostringstream err;
    try {
        build(args, from, until);
        // Reaching here means build accepted the arguments; the returned text is then empty.
        ADD_FAILURE() << "no usage error";
    } catch (const UsageError& e) {
        // Usage errors carry exit status 2.
        EXPECT_EQ(e.status(), 2);
        print_usage_error(err, e);
    }
    return err.str();
}

TEST(EntryFilter, InvalidValuesExitWithTheirMessages) {
    FilterArgs level;
    level.level = "warn";
    // warn is refused; the message lists the accepted names, which spell it warning.
    EXPECT_EQ(failure(level),
              "invalid log level: warn\n"
              "valid levels: debug, info, notice, warning, err, crit, alert, console\n");
    FilterArgs category;
    // Category names are case-sensitive: execute passes, Execute is reported.
    category.category = {"execute", "Execute"};
    EXPECT_NE(failure(category).find("invalid category: Execute\nvalid categories: execute, "
                                     "dialplan, channel-data"),
              std::string::npos);
    FilterArgs regex;
    // This pattern is refused; only the start of the message is checked.
    regex.grep = "(a)\\1";
    EXPECT_EQ(failure(regex).rfind("invalid regex: ", 0), 0u);
}

TEST(EntryFilter, DateBoundsAreCheckedAndAnEmptyRangeIsNoted) {
    // Month 13 is refused, and the message shows the accepted forms.
    EXPECT_EQ(failure({}, "2024-03-01", "2024-13-01"),
              "invalid date: 2024-13-01 (expected YYYY-MM-DD, optionally followed by hh, hh:mm or "
              "hh:mm:ss, for example 2024-03-05T14:07)\n");

    std::ostringstream notes;
    // Hour 14 is later than hour 13, so a note is written and even an entry at 13:30 fails.
    const auto empty = build({}, "2024-03-05T14", "2024-03-05T13", &notes);
    EXPECT_EQ(notes.str(), "note: --from is later than --until, so the date range is empty\n");
    EXPECT_FALSE(empty.matches(entry(line(kA, "INFO", "x", "2024-03-05 13:30:00.000000"))));

    // One date as both bounds, or a range inside one hour, is not empty.
    std::ostringstream none;
    build({}, "2024-03-05", "2024-03-05", &none);
    // Equal dates, or an hour against a minute inside it, do not count as reversed.
    build({}, "2024-03-05T14", "2024-03-05T14:30", &none);
    EXPECT_EQ(none.str(), "");
}

TEST(EntryFilter, LevelCategoryAndDates) {
    FilterArgs args;
    // The level is a minimum in any case: WARNING keeps itself and every more severe level but
    // drops NOTICE.
    args.level = "WARNING";
    const auto f = build(args);
    EXPECT_FALSE(f.matches(entry(line(kA, "NOTICE", "x"))));
    for (auto level : {"WARNING", "ERR", "CRIT", "ALERT", "CONSOLE"})
        EXPECT_TRUE(f.matches(entry(line(kA, level, "x")))) << level;

    FilterArgs cat;
    cat.category = {"dtmf", "execute"};
    // Either listed category is enough: the EXECUTE line passes though dtmf is also listed, and a
    // plain message has neither.
    EXPECT_TRUE(build(cat).matches(entry(line(kA, "INFO", "EXECUTE [depth=0] x answer()"))));
    EXPECT_FALSE(build(cat).matches(entry(line(kA, "INFO", "hello"))));

    // A date-only bound spans the whole day, so its last microsecond passes and the days either
    // side fail.
    const auto dated = build({}, "2024-01-15", "2024-01-15");
    EXPECT_TRUE(dated.matches(entry(line(kA, "INFO", "x", "2024-01-15 23:59:59.999999"))));
    EXPECT_FALSE(dated.matches(entry(line(kA, "INFO", "x", "2024-01-14 23:59:59.000000"))));
    EXPECT_FALSE(dated.matches(entry(line(kA, "INFO", "x", "2024-01-16 00:00:00.000000"))));
}

TEST(EntryFilter, UuidNeedlesSearchTheColumnInAnyCase) {
    FilterArgs args;
    // Needles match the UUID column as substrings in any case, here by prefix.
    args.uuid = {"AAAAAAAA-1111", "bbbb"};
    const auto f = build(args);
    EXPECT_TRUE(f.matches(entry(line(kA, "INFO", "x"))));
    EXPECT_TRUE(f.matches(entry(line(kB, "INFO", "x"))));
    // A UUID only in the message does not satisfy -u, but the widened filter for related entries
    // searches it too.
    EXPECT_FALSE(f.matches(entry(line("", "INFO", "names " + std::string(kA)))));
    EXPECT_TRUE(
        f.widened_for_related().matches(entry(line("", "INFO", "names " + std::string(kA)))));
}

TEST(EntryFilter, VerdictsSayWhereANearMatchWas) {
    FilterArgs one;
    one.uuid = {std::string(kA)};
    one.fgrep = "bridge";
    const auto f = build(one);
    // The other leg has the pattern but names kA only in its message, so it is kept out as
    // UuidElsewhere.
    const auto other_leg = entry(line(kB, "INFO", "bridge to " + std::string(kA)));
    EXPECT_EQ(f.verdict(other_leg).kind, Verdict::Kind::KeptOut);
    EXPECT_EQ(f.verdict(other_leg).reason, KeptOutReason::UuidElsewhere);
    EXPECT_EQ(f.verdict(entry(line(kA, "INFO", "bridge"))).kind, Verdict::Kind::Match);

    FilterArgs by_pattern;
    by_pattern.fgrep = std::string(kA);
    const auto p = build(by_pattern);
    // A pattern equal to the entry's UUID does not search that column, so the line is kept out
    // with reason UuidColumn.
    const auto own_line = entry(line(kA, "INFO", "State Change CS_INIT -> CS_ROUTING"));
    EXPECT_EQ(p.verdict(own_line).reason, KeptOutReason::UuidColumn);
    EXPECT_EQ(p.verdict(own_line).kind, Verdict::Kind::KeptOut);

    FilterArgs sdp;
    sdp.fgrep = "PCMU";
    const auto body =
        entry(line(kA, "INFO", "Remote SDP:"), {"m=audio 5000 RTP/AVP 0", "a=rtpmap:0 PCMU/8000"});
    // The pattern appears only in attached lines, which are searched only with match_blocks on.
    EXPECT_EQ(build(sdp).verdict(body).reason, KeptOutReason::BlockLines);
    sdp.match_blocks = true;
    EXPECT_EQ(build(sdp).verdict(body).kind, Verdict::Kind::Match);
}

TEST(EntryFilter, KeptOutNotesAndHints) {
    FilterArgs one;
    one.uuid = {std::string(kA)};
    const auto f = build(one);
    KeptOutCounts counts;
    // Two counted entries give a note with their number and a hint towards --related.
    counts.add(KeptOutReason::UuidElsewhere);
    counts.add(KeptOutReason::UuidElsewhere);
    std::ostringstream notes;
    report_kept_out(f, "--grep", false, counts, notes);
    EXPECT_EQ(notes.str(),
              "note: 2 more entries name this UUID in a message or block line, which -u does not "
              "search\nhint: --related expands to the legs those entries name\n");

    FilterArgs pattern;
    pattern.fgrep = std::string(kA);
    KeptOutCounts column;
    column.add(KeptOutReason::UuidColumn);
    std::ostringstream column_notes;
    // For a pattern found only in the UUID column, the hint reruns with -u and the pattern.
    report_kept_out(build(pattern), "PATTERN", true, column, column_notes);
    EXPECT_EQ(column_notes.str(),
              "note: 1 more entries carry this pattern in the channel-UUID column, which PATTERN "
              "does not search\nhint: rerun with -u " +
                  std::string(kA) + "\n");

    std::ostringstream no_notes;
    // With nothing counted, no note or hint is written.
    report_kept_out(build(pattern), "PATTERN", true, KeptOutCounts{}, no_notes);
    EXPECT_EQ(no_notes.str(), "");
}

TEST(EntryFilter, CodecsComeFromNegotiationAndSdpBlocks) {
    FilterArgs args;
    // Codec names match by substring: pcm admits PCMU.
    args.codec = {"pcm"};
    const auto f = build(args);
    auto negotiated = entry(
        line(kA, "DEBUG", "Audio Codec Compare [PCMU:0:8000:20:64000:1]/[G722:9:8000:20:64000:1]"));
    core::CodecNegotiationBlock block;
    core::CodecDesc pcmu;
    pcmu.name = "PCMU";
    block.matches.push_back(pcmu);
    negotiated.block = block;
    EXPECT_TRUE(f.matches(negotiated));
    // The codec filter reads the parsed block, not the message text.
    EXPECT_FALSE(f.matches(entry(line(kA, "DEBUG", "no block here PCMU"))));

    auto sdp = entry(line(kA, "INFO", "Remote SDP:"));
    // Static payload 8 has no rtpmap line here, yet pcm matches, so the SDP's static payload
    // numbers are known by name.
    sdp.block =
        core::SdpBlock{core::SdpDirection::Remote,
                       {"v=0", "o=- 1 1 IN IP4 10.0.0.1", "s=-", "c=IN IP4 10.0.0.1", "t=0 0",
                        "m=audio 5000 RTP/AVP 8 101", "a=rtpmap:101 telephone-event/8000"}};
    EXPECT_TRUE(f.matches(sdp));
    args.codec = {"opus"};
    // opus is neither offered nor mapped, so the SDP entry fails.
    EXPECT_FALSE(build(args).matches(sdp));
}

}  // namespace
}  // namespace tessly::app
