#pragma once

#include <cstddef>
#include <string>

#include "app/monitor/call_table.h"

namespace tessly::app {

// The keys the monitor answers to, whatever the terminal sent for them.
enum class Key { Up, Down, Home, End, PageUp, PageDown, Enter, Quit, Other };

enum class PopupMode { Table, SelectLeg, Actions };

// The screen's own state beside the table: which popup is open and where
// its cursor is.
struct ScreenState {
    PopupMode mode = PopupMode::Table;
    std::size_t leg_cursor = 0;     // select-leg: 0 the A-leg, 1 the B-leg
    std::size_t action_cursor = 0;  // actions: index into the list
    std::string action_uuid;        // actions: the leg they are for
    std::size_t offset = 0;         // the first table row on screen
};

// What a key asks for beyond moving cursors.
struct KeyOutcome {
    enum class Kind { None, Quit, Run };
    Kind kind = Kind::None;
    std::size_t action = 0;  // Run: the action's index
    std::string uuid;        // Run: the leg it is for
};

// Applies one key to the table's selection and the popups. `tools` is the
// number of configured tools, `page` the rows Page Up/Down move.
KeyOutcome handle_key(CallTable& table, ScreenState& state, Key key, std::size_t tools,
                      std::size_t page);

}  // namespace tessly::app
