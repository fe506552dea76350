#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/domain/call_state.h"
#include "core/domain/channel_state.h"
#include "core/entry/log_entry.h"
#include "core/session/session_state.h"

namespace tessly::app {

enum class Direction : std::uint8_t { Unknown, Inbound, Outbound };

// What one entry says about its call leg, as far as the call table cares.
enum class UpdateKind : std::uint8_t {
    NewChannel,  // "New Channel ...": the only entry that creates a row
    Ended,       // the leg hung up or was destroyed
    Progress,    // anything else of the leg
};

// One entry of a call leg turned into the values of its table row, on the
// reader thread; the screen thread applies it to the table.
struct RowUpdate {
    std::string uuid;
    std::string timestamp;  // as written in the log, never empty
    std::optional<std::string> b_leg;
    std::optional<std::string> caller;
    std::optional<std::string> callee;
    std::optional<std::string> context;
    Direction direction = Direction::Unknown;
    std::optional<core::CallState> call_state;
    std::optional<core::ChannelState> channel_state;
    UpdateKind kind = UpdateKind::Progress;
    bool operator==(const RowUpdate&) const = default;
};

// The kind of update an entry makes.
UpdateKind update_kind(const core::LogEntry& entry);

// Fills `out` for `entry` from the tracked state of its channel: `state` is
// what the tracker holds for the UUID now (null when it has dropped the
// session), `view` the state handed out with the entry (null when absent).
// False, with `out` unspecified, for an entry without a UUID or timestamp.
// Reusing one `out` for many entries reuses its strings' storage.
bool fill_row_update(const core::LogEntry& entry, const core::SessionState* state,
                     const core::SessionView* view, RowUpdate& out);

// The same as a value.
std::optional<RowUpdate> build_row_update(const core::LogEntry& entry,
                                          const core::SessionState* state,
                                          const core::SessionView* view);

}  // namespace tessly::app
