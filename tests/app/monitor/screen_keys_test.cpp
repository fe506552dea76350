/*
 * Tests handle_key and the screen layout maths. handle_key moves the selection in the CallTable
 * and steps a ScreenState through the table, leg choice and action popups. The layout tests cover
 * column widths, popup rectangles, page size and scroll offset. The Screen fixture builds a table
 * of NewChannel rows and passes its tool count and page length to every key press. handle_key
 * answers with a KeyOutcome of None, Quit, or Run with the chosen action index and UUID.
 */
#include "app/monitor/screen_keys.h"

#include <gtest/gtest.h>

#include "app/monitor/screen_layout.h"
#include "monitor_test_support.h"

namespace tessly::test {
namespace {

using app::Key;
using app::KeyOutcome;
using app::PopupMode;
using app::UpdateKind;
using namespace std::chrono_literals;

// A table of `n` active rows (UUIDs 00000000-..., 00000001-...), row 0 the newest.
struct Screen {
    // An hour of linger, with a default-constructed ForgetSender.
    app::CallTable table{{}, app::ForgetSender(), 3600s};
    app::ScreenState state;
    std::size_t tools = 0;
    std::size_t page = 10;

    explicit Screen(int n) {
        for (int i = 0; i < n; ++i) {
            app::RowUpdate u = update(uuid(i), "2024-03-05 14:07:09", UpdateKind::NewChannel);
            // Only the row for UUID 1 gets a B-leg, so Enter on that row opens the leg choice
            // instead of the actions.
            if (i == 1) u.b_leg = std::string(kB);
            table.apply_update(u);
        }
    }
    // The UUIDs differ only in their zero-padded first eight digits, so 7 gives 00000007-0000-….
    static std::string uuid(int i) {
        char text[40];
        std::snprintf(text, sizeof text, "%08d-0000-4000-8000-000000000000", i);
        return text;
    }
    KeyOutcome press(Key key) { return app::handle_key(table, state, key, tools, page); }
    std::size_t at() const { return table.selected_index(); }
};

TEST(ScreenKeys, MovingInTheTable) {
    Screen s(30);
    s.press(Key::Up);
    EXPECT_EQ(s.at(), 0u);  // nothing above the first row
    s.press(Key::Down);
    s.press(Key::Down);
    EXPECT_EQ(s.at(), 2u);
    // Rows are newest first: with 30 rows, index 2 holds the row added as number 27.
    EXPECT_EQ(s.table.selected(), Screen::uuid(27));
    // PageDown moves by the page of 10, from 2 to 12. Two PageUps stop at 0 rather than going
    // below.
    s.press(Key::PageDown);
    EXPECT_EQ(s.at(), 12u);
    s.press(Key::PageUp);
    s.press(Key::PageUp);
    EXPECT_EQ(s.at(), 0u);
    s.press(Key::End);
    EXPECT_EQ(s.at(), 29u);
    s.press(Key::Down);
    EXPECT_EQ(s.at(), 29u);  // nothing below the last
    s.press(Key::Home);
    EXPECT_EQ(s.at(), 0u);

    Screen few(3);
    few.press(Key::PageDown);  // shorter than a page: the last row
    EXPECT_EQ(few.at(), 2u);

    Screen empty(0);
    for (Key k : {Key::Up, Key::Down, Key::Home, Key::End, Key::PageUp, Key::PageDown, Key::Enter})
        EXPECT_EQ(empty.press(k).kind, KeyOutcome::Kind::None);
    EXPECT_EQ(empty.state.mode, PopupMode::Table);
    EXPECT_EQ(empty.press(Key::Quit).kind, KeyOutcome::Kind::Quit);
}

TEST(ScreenKeys, EnterWithoutBLegOpensTheActions) {
    Screen s(3);
    s.press(Key::Enter);
    EXPECT_EQ(s.state.mode, PopupMode::Actions);
    // In a 3-row table index 0 is the newest row, UUID 2.
    EXPECT_EQ(s.state.action_uuid, Screen::uuid(2));
    s.press(Key::Quit);  // Esc or q closes the popup, it does not quit
    EXPECT_EQ(s.state.mode, PopupMode::Table);
}

TEST(ScreenKeys, EnterWithBLegChoosesTheLegFirst) {
    Screen s(3);
    s.press(Key::Down);  // row 1: UUID 1, with a B-leg
    s.press(Key::Enter);
    EXPECT_EQ(s.state.mode, PopupMode::SelectLeg);
    // The leg choice has two entries, A then B. The cursor starts on A and stays on B however
    // often Down is pressed.
    EXPECT_EQ(s.state.leg_cursor, 0u);
    s.press(Key::Down);
    s.press(Key::Down);
    EXPECT_EQ(s.state.leg_cursor, 1u);
    s.press(Key::Enter);
    EXPECT_EQ(s.state.mode, PopupMode::Actions);
    EXPECT_EQ(s.state.action_uuid, kB);
    EXPECT_EQ(s.state.action_cursor, 0u);

    // Going back to the table by hand, Enter then Up picks the A-leg, so the actions target the
    // row's own UUID.
    s.state.mode = PopupMode::Table;
    s.press(Key::Enter);
    s.press(Key::Up);
    s.press(Key::Enter);
    EXPECT_EQ(s.state.action_uuid, Screen::uuid(1));
}

TEST(ScreenKeys, ActionCursorStaysInTheList) {
    Screen s(1);
    // The action list counts two built-in items plus the tools. The cursor stops at the last
    // index, 4, and Run reports that index with the row's UUID.
    s.tools = 3;  // 2 built-in + 3 = 5 items
    s.press(Key::Enter);
    for (int i = 0; i < 10; ++i) s.press(Key::Down);
    EXPECT_EQ(s.state.action_cursor, 4u);
    const KeyOutcome run = s.press(Key::Enter);
    EXPECT_EQ(run.kind, KeyOutcome::Kind::Run);
    EXPECT_EQ(run.action, 4u);
    EXPECT_EQ(run.uuid, Screen::uuid(0));
    for (int i = 0; i < 10; ++i) s.press(Key::Up);
    EXPECT_EQ(s.state.action_cursor, 0u);
    EXPECT_EQ(s.press(Key::Other).kind, KeyOutcome::Kind::None);
}

TEST(ScreenLayout, ColumnsShareTheWidth) {
    using W = std::array<std::size_t, 9>;
    // One space separates columns: at 77 the minimum widths, 69, plus 8 separators fill the line
    // exactly. At 118 the extra 41 goes 14, 14 and 13 to caller, callee and the last column.
    EXPECT_EQ(app::column_widths(77), (W{8, 8, 3, 12, 12, 7, 7, 4, 8}));
    EXPECT_EQ(app::column_widths(118), (W{8, 8, 3, 26, 26, 7, 7, 4, 21}));
    // Too narrow: the columns that fit, the last one cut.
    EXPECT_EQ(app::column_widths(18), (W{8, 8, 0, 0, 0, 0, 0, 0, 0}));
    // At 20, 8 + 1 + 8 + 1 leaves 2 for the third column; at 18 nothing is left for it.
    EXPECT_EQ(app::column_widths(20), (W{8, 8, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(app::column_widths(0), W{});
}

TEST(ScreenLayout, PopupsAreCentredAndFit) {
    // A 60-wide body of 5 lines becomes 7 lines tall, centred at ((80 − 60) / 2, (24 − 7) / 2
    // rounded down) = (10, 8).
    EXPECT_EQ(app::popup_rect(80, 24, 60, 5), (app::Rect{10, 8, 60, 7}));
    // The popup shrinks to fit with a margin of 2, and when the screen is too small its size
    // becomes zero.
    EXPECT_EQ(app::popup_rect(20, 6, 60, 5), (app::Rect{2, 2, 16, 2}));
    EXPECT_EQ(app::popup_rect(3, 3, 30, 2), (app::Rect{1, 1, 0, 0}));
    // A page is five lines fewer than the terminal height, and 0 rather than negative below that.
    EXPECT_EQ(app::page_size(24), 19u);
    EXPECT_EQ(app::page_size(5), 0u);
}

TEST(ScreenLayout, ScrollKeepsTheSelectionInView) {
    EXPECT_EQ(app::scroll_offset(0, 5, 100, 10), 0u);
    // Selection 15 in 10 visible lines scrolls to 6, the last place where it is still shown.
    // Selection 3 above offset 6 becomes the first line shown.
    EXPECT_EQ(app::scroll_offset(0, 15, 100, 10), 6u);
    EXPECT_EQ(app::scroll_offset(6, 3, 100, 10), 3u);
    // With only 20 rows the offset cannot pass 20 − 10 = 10, and a zero height gives 0.
    EXPECT_EQ(app::scroll_offset(90, 95, 20, 10), 10u);  // the table shrank
    EXPECT_EQ(app::scroll_offset(4, 0, 100, 0), 0u);
}

}  // namespace
}  // namespace tessly::test
