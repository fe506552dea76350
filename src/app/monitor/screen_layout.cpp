/*
 * Layout arithmetic for the monitor screen: the table's column widths, a centred popup rectangle,
 * and the scroll offset that keeps the selected row visible. Each function maps sizes to sizes.
 */
#include "app/monitor/screen_layout.h"

#include <algorithm>

namespace tessly::app {
namespace {

constexpr std::array<std::size_t, kColumnCount> kMinWidths = {8, 8, 3, 12, 12, 7, 7, 4, 8};
constexpr std::array<std::size_t, 3> kFlexible = {3, 4, 8};  // Caller, Callee, Context

}  // namespace

std::array<std::size_t, kColumnCount> column_widths(std::size_t inner) {
    std::array<std::size_t, kColumnCount> widths{};
    // The minimum widths add up to 69, plus 8 blanks between the nine columns, so 77 cells are
    // needed.
    std::size_t needed = kColumnCount - 1;
    for (std::size_t w : kMinWidths) needed += w;
    if (inner >= needed) {
        widths = kMinWidths;
        const std::size_t extra = inner - needed;
        for (std::size_t i = 0; i < kFlexible.size(); ++i)
            widths[kFlexible[i]] += extra / kFlexible.size() + (i < extra % kFlexible.size());
        return widths;
    }
    std::size_t left = inner;
    // Columns are filled left to right at their minimum until the space runs out. For example, 20
    // cells give A-Leg 8, B-Leg 8, Dir 2 and every other column 0.
    for (std::size_t i = 0; i < kColumnCount && left > 0; ++i) {
        widths[i] = std::min(kMinWidths[i], left);
        left -= widths[i];
        left -= std::min<std::size_t>(left, 1);  // the blank before the next column
    }
    return widths;
}

Rect popup_rect(std::size_t cols, std::size_t rows, std::size_t want_width, std::size_t items) {
    Rect r;
    // A screen of 4 cells or fewer gives width 0, and since width never exceeds cols, cols -
    // r.width cannot underflow.
    r.width = std::min(cols > 4 ? cols - 4 : 0, want_width);
    r.height = std::min(rows > 4 ? rows - 4 : 0, items + 2);
    r.x = (cols - r.width) / 2;
    r.y = (rows - r.height) / 2;
    return r;
}

std::size_t scroll_offset(std::size_t offset, std::size_t selected, std::size_t count,
                          std::size_t visible) {
    if (visible == 0 || count == 0) return 0;
    if (selected < offset) offset = selected;
    // Scrolls just far enough to put the selection on the last visible line: selected 25 with 10
    // visible lines gives offset 16.
    if (selected >= offset + visible) offset = selected - visible + 1;
    // Never scrolls past the point where the last row sits on the bottom line, so a shrinking
    // table pulls the view back.
    return std::min(offset, count > visible ? count - visible : 0);
}

}  // namespace tessly::app
