#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/monitor/call_table.h"

namespace tessly::app {

inline constexpr std::size_t kColumnCount = 9;

// The column titles of the call table.
extern const std::array<std::string_view, kColumnCount> kColumnTitles;

// The texts of a row's cells, in column order: A-Leg, B-Leg, Dir, Caller,
// Callee, State, Duration, Age, Context. `now` is the table's latest
// timestamp. Text from the log has its control characters made visible
// (tabs too, so that a cell never splits the tab-separated dump).
std::array<std::string, kColumnCount> row_cells(const CallRow& row, std::string_view now);

// The State column: a finishing channel state, else the call state, else
// the channel state, else "-".
std::string_view state_text(const std::optional<core::CallState>& call_state,
                            const std::optional<core::ChannelState>& channel_state);

// The short form of a channel state: "EXECUTE", "SOFTEX", "MEDIA", ...
std::string_view short_channel_state(core::ChannelState state);

// At most the first `count` characters of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count);

// Log text made safe for a terminal cell: control characters (and tabs)
// made visible.
std::string cell_text(std::string_view text);

}  // namespace tessly::app
