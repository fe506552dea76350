/*
 * Tests the texts the monitor table shows for a call row. parse_log_time turns the first nineteen
 * bytes of a log timestamp into seconds. format_duration and format_age turn second counts into
 * short texts. row_cells builds the nine column cells from a CallRow and the current log time,
 * taking the state cell from state_text. Cells built from log text are cut to a width and have
 * their control bytes shown in caret form.
 */
#include "app/monitor/row_cells.h"

#include <gtest/gtest.h>

#include "app/monitor/log_time.h"
#include "monitor_test_support.h"

namespace tessly::test {
namespace {

using app::format_age;
using app::format_duration;
using app::parse_log_time;
using core::CallState;
using core::ChannelState;

TEST(LogTime, ParsesTheFirstNineteenBytes) {
    const auto base = parse_log_time("2024-03-05 14:07:09");
    ASSERT_TRUE(base);
    // Anything past the nineteenth byte, such as the microseconds, is ignored, so both strings
    // give the same value.
    EXPECT_EQ(parse_log_time("2024-03-05 14:07:09.999999"), base);
    // Results are comparable as seconds: one day apart gives 86400, and a span that crosses the
    // leap day gives two days.
    EXPECT_EQ(*parse_log_time("2024-03-06 14:07:09") - *base, 86400);
    EXPECT_EQ(*parse_log_time("2024-03-01 00:00:00") - *parse_log_time("2024-02-28 00:00:00"),
              2 * 86400);  // 2024 is a leap year
    // One second before the year turns gives a difference of exactly 1, so the year boundary adds
    // no jump.
    EXPECT_EQ(*parse_log_time("2025-01-01 00:00:00") - *parse_log_time("2024-12-31 23:59:59"), 1);
    // Separators are not checked and values carry over.
    EXPECT_EQ(parse_log_time("2024/03/05T14:07:09"), base);
    // Month 13 rolls into January of the next year, and day 32 rolls into the first day of the
    // next month.
    EXPECT_EQ(parse_log_time("2024-13-01 00:00:00"), parse_log_time("2025-01-01 00:00:00"));
    EXPECT_EQ(parse_log_time("2024-03-32 00:00:00"), parse_log_time("2024-04-01 00:00:00"));
    // Only the digit positions are checked: a string shorter than nineteen bytes, a letter or a
    // sign in a digit slot, and the empty string all fail.
    for (const char* bad : {"2024-03-05 14:07:0", "2024-03-05 14:07:x9", "2024-0a-05 14:07:09",
                            "2024-03-05 14:+7:09", ""})
        EXPECT_FALSE(parse_log_time(bad)) << bad;
}

TEST(LogTime, DurationAndAgeTexts) {
    // Below an hour the text is minutes:seconds with unpadded minutes. From 3600 on an hour field
    // is added, so 3723 = 1 h 2 min 3 s gives 1:02:03.
    EXPECT_EQ(format_duration(0), "0:00");
    EXPECT_EQ(format_duration(247), "4:07");
    EXPECT_EQ(format_duration(3599), "59:59");
    EXPECT_EQ(format_duration(3600), "1:00:00");
    EXPECT_EQ(format_duration(3723), "1:02:03");
    // Ages round down to one whole unit: minutes under an hour, hours under a day, and days beyond
    // that. So 90000 s, which is 25 h, shows as 1d.
    EXPECT_EQ(format_age(59), "0m");
    EXPECT_EQ(format_age(3599), "59m");
    EXPECT_EQ(format_age(3600), "1h");
    EXPECT_EQ(format_age(86399), "23h");
    EXPECT_EQ(format_age(90000), "1d");
}

// Only the A-leg and two timestamps are set, so every other cell falls back to a dash.
app::CallRow row_of(std::string started, std::string last_seen) {
    app::CallRow row;
    row.a_leg = std::string(kA);
    row.started_at = std::move(started);
    row.last_seen_at = std::move(last_seen);
    return row;
}

TEST(RowCells, AllNineColumns) {
    // Duration is last_seen minus started: 14:04:07 − 14:00:00 = 247 s, shown as 4:07. Age is now
    // minus last_seen, one hour, shown as 1h. The A-leg UUID is cut to its first eight characters.
    app::CallRow row = row_of("2024-03-05 14:00:00.000000", "2024-03-05 14:04:07.000000");
    EXPECT_EQ(app::row_cells(row, "2024-03-05 15:04:07"),
              (std::array<std::string, 9>{"aaaaaaaa", "-", "-", "-", "-", "-", "4:07", "1h", "-"}));
    row.b_leg = std::string(kB);
    row.direction = app::Direction::Outbound;
    row.caller = "+15550001234";
    row.callee = "1001";
    row.context = "default";
    row.call_state = CallState::ACTIVE;
    // With a hang-up time the duration ends there, 59 s after the start, not at last_seen. Now is
    // before last_seen, so the age is held at 0m.
    row.hung_up_at = "2024-03-05 14:00:59.000000";
    EXPECT_EQ(app::row_cells(row, "2024-03-05 14:01:58"),
              (std::array<std::string, 9>{"aaaaaaaa", "bbbbbbbb", "OUT", "+15550001234", "1001",
                                          "ACTIVE", "0:59", "0m", "default"}));
}

// The log clock ran back, or a time cannot be read: zero, never negative.
TEST(RowCells, TimeGoingBackShowsZero) {
    // Started is after last_seen and now is before both, so both differences are negative.
    const app::CallRow row = row_of("2024-03-05 14:10:00", "2024-03-05 14:00:00");
    const auto cells = app::row_cells(row, "2024-03-05 13:00:00");
    EXPECT_EQ(cells[6], "0:00");
    EXPECT_EQ(cells[7], "0m");
    // An unreadable start time gives a zero duration, and an empty now string is accepted too.
    EXPECT_EQ(app::row_cells(row_of("garbage", "2024-03-05 14:00:00"), "")[6], "0:00");
}

TEST(RowCells, StateText) {
    // A call state is shown when present. Channel states are shortened. CS_NONE overrides the call
    // state just as the finishing states do.
    const struct {
        std::optional<CallState> call;
        std::optional<ChannelState> channel;
        const char* text;
    } cases[] = {
        {std::nullopt, std::nullopt, "-"},
        {std::nullopt, ChannelState::CS_EXECUTE, "EXECUTE"},
        {std::nullopt, ChannelState::CS_SOFT_EXECUTE, "SOFTEX"},
        {std::nullopt, ChannelState::CS_EXCHANGE_MEDIA, "MEDIA"},
        {std::nullopt, ChannelState::CS_CONSUME_MEDIA, "CONSUME"},
        {CallState::RING_WAIT, ChannelState::CS_EXECUTE, "RING_WAIT"},
        // A finishing channel state wins over the call state.
        {CallState::ACTIVE, ChannelState::CS_HANGUP, "HANGUP"},
        {CallState::ACTIVE, ChannelState::CS_REPORTING, "REPORT"},
        {CallState::ACTIVE, ChannelState::CS_DESTROY, "DESTROY"},
        {CallState::ACTIVE, ChannelState::CS_NONE, "NONE"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::state_text(c.call, c.channel), c.text) << c.text;
}

// Log text reaches the terminal (and the tab-separated dump) with its controls made visible.
TEST(RowCells, LogTextIsMadeSafe) {
    app::CallRow row = row_of("2024-03-05 14:00:00", "2024-03-05 14:00:00");
    // Each control byte is shown as a caret and the character 64 above it: ESC (27) becomes ^[,
    // BEL becomes ^G and tab becomes ^I.
    row.caller = "\x1b]52;c;evil\x07";
    row.callee = "10\t01";
    row.b_leg = "\x1b[2J\xc3\xa9t\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";  // ESC [ 2 J é t é...
    const auto cells = app::row_cells(row, "");
    EXPECT_EQ(cells[3], "^[]52;c;evil^G");
    EXPECT_EQ(cells[4], "10^I01");
    // The cut counts code points, not bytes, so each two-byte letter counts once. Escaping
    // afterwards makes the cell longer than eight characters.
    EXPECT_EQ(cells[1], "^[[2J\xc3\xa9t\xc3\xa9\xc3\xa9");  // eight characters, then escaped
}

}  // namespace
}  // namespace tessly::test
