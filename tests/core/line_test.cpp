/*
 * Tests parse_line, which sorts one log line into a LineKind and cuts optional uuid, timestamp,
 * CPU-idle, level and source columns plus the message, all as views into the input. Each Expected
 * row becomes a named instance of the ParseLine suite, which compares every column and checks that
 * each non-empty view lies inside the line's buffer. The position predicates uuid_at, year_at and
 * timestamp_at are tested on their own, down to the byte counts they require. A last test parses
 * every .log file under TESSLY_CORPUS, if that directory exists, and bounds how many timestamped
 * lines may lack a level or source.
 */
#include "core/line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using tessly::core::Level;
using tessly::core::LineKind;
using tessly::core::LogLine;
using tessly::core::parse_line;
using tessly::core::timestamp_at;
using tessly::core::uuid_at;
using tessly::core::year_at;

using Text = std::optional<std::string_view>;

// A 36-byte lowercase UUID in 8-4-4-4-12 form; the upper-case and misplaced-dash cases below vary
// it.
constexpr std::string_view kUuid = "1a1a7a92-41c3-11ea-8bcf-19b77f1959ca";
// A 26-byte timestamp with a six-digit fraction; timestamp_at and the character-start test count
// bytes from this length.
constexpr std::string_view kTime = "2020-01-28 11:41:20.059168";

// Joins the parts into one owned string, so expected lines can be built from the view constants.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s += p;
    return s;
}

// One grammar case: name doubles as the gtest instance name, an empty optional means the column is
// absent, and message is always present even when empty.
struct Expected {
    std::string name;
    std::string line;
    LineKind kind;
    Text uuid;
    Text timestamp;
    Text cpu_idle;
    std::optional<Level> level;
    Text source;
    std::string message;
};

// Parameterised over Expected; the Grammar suite below supplies the rows.
class ParseLine : public ::testing::TestWithParam<Expected> {};

TEST_P(ParseLine, SplitsColumns) {
    const Expected& e = GetParam();
    // e.line is owned by the parameter and outlives got, so the views in got stay valid for the
    // checks below.
    const LogLine got = parse_line(e.line);
    EXPECT_EQ(got.kind, e.kind);
    EXPECT_EQ(got.uuid, e.uuid);
    EXPECT_EQ(got.timestamp, e.timestamp);
    EXPECT_EQ(got.cpu_idle, e.cpu_idle);
    EXPECT_EQ(got.level, e.level);
    EXPECT_EQ(got.source, e.source);
    EXPECT_EQ(got.message, e.message);
    // Every field is a view into the line itself.
    const char* lo = e.line.data();
    const char* hi = lo + e.line.size();
    // The message is wrapped in Text only so that the same bounds check covers it along with the
    // optional columns.
    for (const Text& t : {got.uuid, got.timestamp, got.cpu_idle, got.source, Text(got.message)}) {
        // An empty view may point anywhere, so only non-empty ones are bounds-checked.
        if (t && !t->empty()) {
            EXPECT_GE(t->data(), lo);
            EXPECT_LE(t->data() + t->size(), hi);
        }
    }
}

// A message with a channel in parentheses, shared by both full-line cases so that only the CPU
// column differs between them.
const std::string kMsg = "(sofia/internal/+1524@fl.gg) State Change CS_ROUTING -> CS_EXECUTE";
const std::string kFullCpu =
    cat({kUuid, " ", kTime, " 97.50% [DEBUG] switch_core_state_machine.c:216 ", kMsg});
const std::string kFullNoCpu =
    cat({kUuid, " ", kTime, " [DEBUG] switch_core_state_machine.c:216 ", kMsg});

// Puts junk bytes of 'x' before a UUID; the cases show that a UUID starting after 1 to 50 such
// bytes is found as UuidAfterJunk, while after 51 the line is Plain.
std::string junk_then_uuid(std::size_t junk) {
    return std::string(junk, 'x') + std::string(kUuid) + " Dialplan: hello";
}

// The final lambda names each instance from Expected::name, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseLine,
    ::testing::Values(
        Expected{"FullWithCpu", kFullCpu, LineKind::Full, kUuid, kTime, "97.50%", Level::Debug,
                 "switch_core_state_machine.c:216", kMsg},
        Expected{"FullWithoutCpu",
                 kFullNoCpu,
                 LineKind::Full,
                 kUuid,
                 kTime,
                 {},
                 Level::Debug,
                 "switch_core_state_machine.c:216",
                 kMsg},
        Expected{"TimestampedWithUuidMessage",
                 cat({kTime, " [NOTICE] switch_channel.c:1142 ", kUuid, " New Channel x"}),
                 LineKind::Timestamped,
                 kUuid,
                 kTime,
                 {},
                 Level::Notice,
                 "switch_channel.c:1142",
                 "New Channel x"},
        Expected{"TimestampedUuidOnly",
                 cat({kTime, " [INFO] a.c:1 ", kUuid, " "}),
                 LineKind::Timestamped,
                 kUuid,
                 kTime,
                 {},
                 Level::Info,
                 "a.c:1",
                 ""},
        Expected{"TimestampedPlainMessage",
                 cat({kTime, " 100.00% [CONSOLE] switch.c:1 Ready"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 "100.00%",
                 Level::Console,
                 "switch.c:1",
                 "Ready"},
        Expected{"UuidPrefixedExecute",
                 cat({kUuid, " EXECUTE [depth=0] sofia/internal/1000@x set(a=b)"}),
                 LineKind::UuidPrefixed,
                 kUuid,
                 {},
                 {},
                 {},
                 {},
                 "EXECUTE [depth=0] sofia/internal/1000@x set(a=b)"},
        Expected{"UuidAndBlankOnly",
                 cat({kUuid, " "}),
                 LineKind::UuidPrefixed,
                 kUuid,
                 {},
                 {},
                 {},
                 {},
                 ""},
        Expected{"UuidThenShortYear",
                 cat({kUuid, " 2020-01-28 11:41"}),
                 LineKind::Full,
                 kUuid,
                 {},
                 {},
                 {},
                 {},
                 "2020-01-28 11:41"},
        Expected{"UnknownLevelStillSplits",
                 cat({kTime, " [ERROR] mod_x.c:9 boom"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 {},
                 "mod_x.c:9",
                 "boom"},
        Expected{"LevelLowerCase",
                 cat({kTime, " [err] mod_x.c:9 boom"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 Level::Err,
                 "mod_x.c:9",
                 "boom"},
        Expected{"LevelUpperCase",
                 cat({kTime, " [ERR] mod_x.c:9 boom"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 Level::Err,
                 "mod_x.c:9",
                 "boom"},
        Expected{"EmptyBrackets",
                 cat({kTime, " [] mod_x.c:9 boom"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 {},
                 "mod_x.c:9",
                 "boom"},
        Expected{"CloseAtIndexOne",
                 cat({kTime, " x] mod_x.c:9 boom"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 {},
                 "mod_x.c:9",
                 "boom"},
        Expected{"NoCloseBracket",
                 cat({kTime, " 12.5% [DEBUG no bracket"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 "12.5%",
                 {},
                 {},
                 "[DEBUG no bracket"},
        Expected{"NothingAfterBracket",
                 cat({kTime, " [DEBUG] "}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 Level::Debug,
                 {},
                 ""},
        Expected{"SourceWithoutMessage",
                 cat({kTime, " [DEBUG] a.c:1"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 Level::Debug,
                 "a.c:1",
                 ""},
        Expected{"CpuNotFollowedByBlank",
                 cat({kTime, " 97.5%x [DEBUG] a.c:1 m"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 {},
                 "a.c:1",
                 "m"},
        Expected{"CpuAtEnd",
                 cat({kTime, " 97.5%"}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 "97.5%",
                 {},
                 {},
                 ""},
        Expected{"TimestampOnly",
                 std::string(kTime),
                 LineKind::Timestamped,
                 {},
                 {},
                 {},
                 {},
                 {},
                 std::string(kTime)},
        Expected{"TimestampAndBlank",
                 cat({kTime, " "}),
                 LineKind::Timestamped,
                 {},
                 kTime,
                 {},
                 {},
                 {},
                 ""},
        Expected{"ShortPlain", "abcd", LineKind::Plain, {}, {}, {}, {}, {}, "abcd"},
        Expected{"ShortYearIsPlain", "2020", LineKind::Plain, {}, {}, {}, {}, {}, "2020"},
        Expected{"Empty", "", LineKind::Blank, {}, {}, {}, {}, {}, ""},
        Expected{"BlanksAndTabs", " \t  \t", LineKind::Blank, {}, {}, {}, {}, {}, " \t  \t"},
        Expected{"UnicodeWhiteSpace",
                 "\u00a0\u3000\u2028 \u205f\r",
                 LineKind::Blank,
                 {},
                 {},
                 {},
                 {},
                 {},
                 "\u00a0\u3000\u2028 \u205f\r"},
        Expected{"NotWhiteSpace", " \u200b ", LineKind::Plain, {}, {}, {}, {}, {}, " \u200b "},
        Expected{"SdpBody",
                 "a=rtpmap:0 PCMU/8000\r",
                 LineKind::Plain,
                 {},
                 {},
                 {},
                 {},
                 {},
                 "a=rtpmap:0 PCMU/8000\r"},
        Expected{"UuidAfterJunkAt1",
                 junk_then_uuid(1),
                 LineKind::UuidAfterJunk,
                 kUuid,
                 {},
                 {},
                 {},
                 {},
                 "Dialplan: hello"},
        Expected{"UuidAfterJunkAt50",
                 junk_then_uuid(50),
                 LineKind::UuidAfterJunk,
                 kUuid,
                 {},
                 {},
                 {},
                 {},
                 "Dialplan: hello"},
        Expected{"UuidAfterJunkAt51",
                 junk_then_uuid(51),
                 LineKind::Plain,
                 {},
                 {},
                 {},
                 {},
                 {},
                 junk_then_uuid(51)},
        Expected{"UuidAfterJunkNothingFollows",
                 cat({"x", kUuid, " "}),
                 LineKind::UuidAfterJunk,
                 kUuid,
                 {},
                 {},
                 {},
                 {},
                 ""},
        Expected{"UpperCaseUuid",
                 "1A1A7A92-41C3-11EA-8BCF-19B77F1959CA text",
                 LineKind::UuidPrefixed,
                 "1A1A7A92-41C3-11EA-8BCF-19B77F1959CA",
                 {},
                 {},
                 {},
                 {},
                 "text"},
        Expected{"MisplacedDash",
                 "1a1a7a921-41c-11ea-8bcf-19b77f1959ca text",
                 LineKind::Plain,
                 {},
                 {},
                 {},
                 {},
                 {},
                 "1a1a7a921-41c-11ea-8bcf-19b77f1959ca text"}),
    [](const ::testing::TestParamInfo<Expected>& info) { return info.param.name; });

// uuid_at needs the 36 UUID bytes at the given offset followed by a blank; an offset past the end
// gives false rather than reading outside the line.
TEST(LinePosition, UuidAt) {
    const std::string line = cat({"ab", kUuid, " x"});
    EXPECT_TRUE(uuid_at(line, 2));
    EXPECT_FALSE(uuid_at(line, 1));
    EXPECT_FALSE(uuid_at(cat({"ab", kUuid}), 2));  // no blank inside the line
    EXPECT_FALSE(uuid_at(line, 500));
}

// year_at needs four digits and then a '-' at the offset, so a line that ends right after the year
// fails.
TEST(LinePosition, YearAt) {
    EXPECT_TRUE(year_at("xx2020-", 2));
    EXPECT_FALSE(year_at("xx2020", 2));
    EXPECT_FALSE(year_at("xx202a-", 2));
    EXPECT_FALSE(year_at("x", 9));
}

// timestamp_at needs the 26-byte timestamp, a blank, and at least 31 bytes from the offset. After
// the blank comes either '[' directly or a CPU figure whose '%' sits within its first seven bytes
// and is followed by exactly one blank and more text.
TEST(LinePosition, TimestampAt) {
    const std::string ts = cat({kTime, " "});
    // The offset may follow glue text: here the timestamp starts at byte 4.
    EXPECT_TRUE(timestamp_at(cat({"glue", ts, "[DEBUG] a.c:1 m"}), 4));
    EXPECT_TRUE(timestamp_at(cat({ts, "97.50% [DEBUG]"}), 0));
    EXPECT_TRUE(timestamp_at(cat({ts, "0% [D"}), 0));
    EXPECT_FALSE(timestamp_at(cat({ts, "[DE"}), 0));               // 30 bytes remain
    EXPECT_TRUE(timestamp_at(cat({ts, "[DEB"}), 0));               // 31 bytes
    EXPECT_FALSE(timestamp_at(cat({ts, "97.50%  [DEBUG]"}), 0));   // two blanks
    EXPECT_FALSE(timestamp_at(cat({ts, "100.000% [DEBUG]"}), 0));  // % at index 7
    EXPECT_FALSE(timestamp_at(cat({ts, "97.50%"}), 0));            // nothing after %
    // A 'T' between date and time, or a five-digit fraction, moves the bytes out of place, so
    // neither counts as a timestamp.
    EXPECT_FALSE(timestamp_at(cat({"2020-01-28T11:41:20.059168 [DEBUG]"}), 0));
    EXPECT_FALSE(timestamp_at(cat({"2020-01-28 11:41:20.05916  [DEBUG]"}), 0));
    EXPECT_FALSE(timestamp_at(cat({ts, "x [DEBUG]"}), 0));
}

// Text that only looks like a timestamp may hold a character across the column's 26th byte:
// the column ends where the character starts, the character stays whole in the rest of the
// line, and only a one-byte character there is skipped as the column blank.
TEST(ParseLine, TimestampColumnEndsAtACharacterStart) {
    struct Case {
        std::string line, timestamp, message;
    };
    // A two-byte and a three-byte UTF-8 character, used to straddle the 26th byte of the column.
    const std::string e_acute = "\xc3\xa9", euro = "\xe2\x82\xac";
    const Case cases[] = {
        // Two bytes at 25-26: the column is 25 bytes, "é" opens the rest.
        {"2020-01-28 11:41:20.05916" + e_acute + " x", "2020-01-28 11:41:20.05916", e_acute + " x"},
        // Three bytes at 24-26.
        {"2020-01-28 11:41:20.0591" + euro + " x", "2020-01-28 11:41:20.0591", euro + " x"},
        // A character starting at byte 26 is not the blank: it is kept.
        {"2020-01-28 11:41:20.059168" + e_acute + "x", std::string(kTime), e_acute + "x"},
        // The date and time may hold characters anywhere before.
        {"2020-01-2" + e_acute + "11:41:20.059168 x", "2020-01-2" + e_acute + "11:41:20.059168",
         "x"},
    };
    // In the last case "2020-01-2" is 9 bytes, the character 2 and the time 15, so the column is
    // exactly 26 bytes and the following blank is skipped, leaving "x".
    for (const auto& c : cases) {
        const LogLine parsed = parse_line(c.line);
        // The timestamp is compared as an optional view, so a missing column fails as well as a
        // wrong one.
        EXPECT_EQ(parsed.timestamp, Text(c.timestamp)) << c.line;
        EXPECT_EQ(parsed.message, c.message) << c.line;
    }
}

// Every line of the real logs parses, and lines with a timestamp column keep
// their level and source.
TEST(ParseLineCorpus, RealLogsKeepTheirColumns) {
    // TESSLY_CORPUS is a macro naming the corpus directory; without that directory the test is
    // skipped rather than failed.
    const std::filesystem::path dir = TESSLY_CORPUS;
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
    std::size_t timestamped = 0;
    std::size_t with_level = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".log") continue;
        // Binary mode keeps each \r byte, so lines reach parse_line exactly as stored; getline
        // then splits on \n only.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            const LogLine got = parse_line(line);
            if (got.kind == LineKind::Full || got.kind == LineKind::Timestamped) {
                ++timestamped;
                if (got.level && got.source) ++with_level;
                // The UuidThenShortYear case shows that parse_line can report Full without a
                // timestamp, so this checks that real logs never produce that shape.
                if (got.kind == LineKind::Full) {
                    EXPECT_TRUE(got.timestamp) << line;
                }
            }
        }
    }
    // At least 10001 timestamped lines are required, so a nearly empty corpus fails instead of
    // passing trivially.
    EXPECT_GT(timestamped, 10000u);
    // Only a handful of real lines lack a level or a source column.
    EXPECT_GT(with_level * 1000, timestamped * 999);
}

}  // namespace
