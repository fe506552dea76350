#pragma once

#include <array>
#include <cstddef>

#include "app/monitor/row_cells.h"

namespace tessly::app {

// Where things go on a screen of a given size; no terminal needed.

// The widths of the nine columns inside a table `inner` columns wide, one
// blank between columns: A-Leg, B-Leg and Dir exactly 8, 8, 3; Caller and
// Callee at least 12; State, Duration, Age exactly 7, 7, 4; Context at
// least 8. The three flexible columns share what is left over. A narrower
// table shows the columns that fit, the last one cut; the others get 0.
std::array<std::size_t, kColumnCount> column_widths(std::size_t inner);

struct Rect {
    std::size_t x = 0;
    std::size_t y = 0;
    std::size_t width = 0;
    std::size_t height = 0;
    bool operator==(const Rect&) const = default;
};

// A popup `want_width` wide with `items` lines, centred on a `cols` x `rows`
// screen and kept 2 cells from each edge (or nothing on a tiny screen).
Rect popup_rect(std::size_t cols, std::size_t rows, std::size_t want_width, std::size_t items);

// The first of `count` rows to show in `visible` lines so that `selected`
// stays in view, moving as little as possible from `offset`.
std::size_t scroll_offset(std::size_t offset, std::size_t selected, std::size_t count,
                          std::size_t visible);

// Page Up and Page Down move by the screen height minus 5 rows.
inline std::size_t page_size(std::size_t rows) {
    return rows > 5 ? rows - 5 : 0;
}

}  // namespace tessly::app
