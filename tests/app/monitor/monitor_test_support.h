/*
 * Builds switch-style log lines for the monitor tests and runs them through the same entry stream
 * and row update builder the reader uses. log_line writes the common prefix, and new_channel and
 * hangup write the two lifecycle messages on top of it. updates_of gives the updates a list of
 * lines yields. update makes a bare RowUpdate to apply or compare.
 */
#pragma once

// Helpers shared by the monitor's tests: log lines of a few calls, and the
// row updates the reader makes of them.

#include <string>
#include <string_view>
#include <vector>

#include "app/monitor/row_update.h"
#include "core/entry/entry_stream.h"
#include "core/session/session_tracker.h"

namespace tessly::test {

// Three fixed leg UUIDs whose first eight characters differ, so shortened table cells can still be
// told apart.
inline constexpr std::string_view kA = "aaaaaaaa-1111-4111-8111-111111111111";
inline constexpr std::string_view kB = "bbbbbbbb-2222-4222-8222-222222222222";
inline constexpr std::string_view kC = "cccccccc-3333-4333-8333-333333333333";

// "UUID 2024-03-05 {time} [NOTICE] switch_channel.c:1 MESSAGE"
inline std::string log_line(std::string_view uuid, std::string_view time,
                            std::string_view message) {
    std::string line;
    // An empty uuid leaves out the leading UUID and its space, the form a line takes when it
    // belongs to no call.
    if (!uuid.empty()) line = std::string(uuid) + " ";
    return line + "2024-03-05 " + std::string(time) + " [NOTICE] switch_channel.c:1 " +
           std::string(message);
}

inline std::string new_channel(std::string_view uuid, std::string_view time,
                               std::string_view name = "sofia/internal/1000@10.0.0.1") {
    return log_line(uuid, time,
                    "New Channel " + std::string(name) + " [" + std::string(uuid) + "]");
}

inline std::string hangup(std::string_view uuid, std::string_view time) {
    return log_line(uuid, time,
                    "Hangup sofia/internal/1000@10.0.0.1 [CS_EXECUTE] [NORMAL_CLEARING]");
}

// The row updates the reader makes of `lines`, in order.
inline std::vector<app::RowUpdate> updates_of(const std::vector<std::string>& lines) {
    // The tracked stream keeps session state per UUID as entries pass. Its view is given for both
    // session arguments of build_row_update.
    core::TrackedEntryStream<core::EntryStream> stream(
        core::EntryStream(std::make_unique<core::MemoryLineSource>(lines)));
    std::vector<app::RowUpdate> out;
    while (auto tracked = stream.advance()) {
        // Entries for which build_row_update returns nothing, such as those without a UUID or
        // timestamp, add no update.
        if (auto u = app::build_row_update(tracked->entry, tracked->view, tracked->view))
            out.push_back(std::move(*u));
    }
    return out;
}

inline app::RowUpdate update(std::string_view uuid, std::string_view timestamp,
                             app::UpdateKind kind) {
    app::RowUpdate u;
    u.uuid = uuid;
    u.timestamp = timestamp;
    u.kind = kind;
    return u;
}

}  // namespace tessly::test
