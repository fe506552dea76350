/*
 * Turns one key into changes of the call table's selection and of the ScreenState popup mode, and
 * reports Quit or Run to the caller. handle_key dispatches on state.mode. In Table mode keys move
 * the selection, and Enter opens either the leg chooser (when the row has a B-leg) or the actions
 * popup. SelectLeg picks a leg and opens the actions for it. Actions moves a cursor over the tools
 * and built-in actions, and Enter returns a Run outcome with that cursor and leg. Quit inside a
 * popup only goes back to the table.
 */
#include "app/monitor/screen_keys.h"

#include <algorithm>

#include "app/monitor/actions.h"

namespace tessly::app {
namespace {

// The selection is stored by the row's A-leg uuid, not by its index. An index past the end is
// ignored, so Home on an empty table does nothing.
void select_index(CallTable& table, std::size_t index) {
    if (index < table.size()) table.select(table.row(index).a_leg);
}

// The cursor is reset each time, so a position in one leg's list never carries over to another.
void open_actions(ScreenState& state, std::string uuid) {
    state.mode = PopupMode::Actions;
    state.action_cursor = 0;
    state.action_uuid = std::move(uuid);
}

KeyOutcome table_key(CallTable& table, ScreenState& state, Key key, std::size_t page) {
    const std::size_t count = table.size();
    // g is not assumed to lie inside the table: Enter checks g < count before it reads a row.
    const std::size_t g = table.selected_index();
    switch (key) {
        case Key::Up:
            if (g > 0) select_index(table, g - 1);
            break;
        case Key::Down:
            if (g + 1 < count) select_index(table, g + 1);
            break;
        case Key::Home:
            select_index(table, 0);
            break;
        case Key::End:
            if (count > 0) select_index(table, count - 1);
            break;
        case Key::PageUp:
            // Stops at the top instead of wrapping: with page 20 and g 7, the selection goes to
            // row 0.
            select_index(table, g > page ? g - page : 0);
            break;
        case Key::PageDown:
            // Stops at the last row: g 30, page 20 and count 40 give row 39. The count check keeps
            // count - 1 from wrapping on an empty table.
            if (count > 0) select_index(table, std::min(g + page, count - 1));
            break;
        case Key::Enter:
            if (g < count) {
                const CallRow& row = table.row(g);
                // A call with a B-leg first asks which leg is meant, with the cursor on the A-leg.
                if (row.b_leg) {
                    state.mode = PopupMode::SelectLeg;
                    state.leg_cursor = 0;
                } else {
                    open_actions(state, row.a_leg);
                }
            }
            break;
        case Key::Quit: {
            KeyOutcome quit;
            quit.kind = KeyOutcome::Kind::Quit;
            return quit;
        }
        case Key::Other:
            break;
    }
    return {};
}

void select_leg_key(CallTable& table, ScreenState& state, Key key) {
    switch (key) {
        case Key::Up:
            state.leg_cursor = 0;
            break;
        case Key::Down:
            state.leg_cursor = 1;
            break;
        case Key::Enter: {
            const std::size_t g = table.selected_index();
            if (g >= table.size()) {  // the table emptied under the popup
                state.mode = PopupMode::Table;
                break;
            }
            const CallRow& row = table.row(g);
            // leg_cursor 1 picks the B-leg only if the row still has one; otherwise the A-leg is
            // used.
            open_actions(state, state.leg_cursor == 1 && row.b_leg ? *row.b_leg : row.a_leg);
            break;
        }
        case Key::Quit:
            state.mode = PopupMode::Table;
            break;
        default:
            break;
    }
}

KeyOutcome actions_key(ScreenState& state, Key key, std::size_t tools) {
    switch (key) {
        case Key::Up:
            if (state.action_cursor > 0) --state.action_cursor;
            break;
        case Key::Down:
            // The list has tools + kBuiltinActions entries: with 2 tools and kBuiltinActions of 3,
            // the cursor stops at index 4.
            if (state.action_cursor + 1 < tools + kBuiltinActions) ++state.action_cursor;
            break;
        case Key::Enter:
            // Leaves state.mode as it is; the outcome carries the cursor index and the leg's uuid.
            return {KeyOutcome::Kind::Run, state.action_cursor, state.action_uuid};
        case Key::Quit:
            state.mode = PopupMode::Table;
            break;
        default:
            break;
    }
    return {};
}

}  // namespace

KeyOutcome handle_key(CallTable& table, ScreenState& state, Key key, std::size_t tools,
                      std::size_t page) {
    switch (state.mode) {
        case PopupMode::Table:
            return table_key(table, state, key, page);
        case PopupMode::SelectLeg:
            select_leg_key(table, state, key);
            return {};
        case PopupMode::Actions:
            return actions_key(state, key, tools);
    }
    // Reached only when mode holds a value outside the enum.
    return {};
}

}  // namespace tessly::app
