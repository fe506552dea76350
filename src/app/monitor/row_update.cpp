/*
 * Builds the RowUpdate for one log entry. Its kind comes from the message category and text, and
 * its column values come from the tracked session state, with the entry's own SessionView as the
 * fallback for each value. Callers either reuse one RowUpdate through fill_row_update, whose
 * assign helpers overwrite the existing strings in place, or get a fresh one from
 * build_row_update. When the tracker holds no state, only the view's values are used, and caller,
 * callee and direction are cleared.
 */
#include "app/monitor/row_update.h"

#include <string_view>

#include "core/message/category.h"
#include "core/message/shapes.h"

namespace tessly::app {
namespace {

using core::Category;

// Mirrors `value` into `out`: reset when absent, assigned in place when out already holds a value,
// constructed otherwise.
template <class T>
void assign(std::optional<T>& out, const std::optional<T>& value) {
    if (!value) {
        out.reset();
    } else if (out) {
        *out = *value;  // keeps the storage of a reused update
    } else {
        out.emplace(*value);
    }
}

// Copies the viewed characters into the string that out holds, so an existing string's buffer can
// be reused.
void assign(std::optional<std::string>& out, std::optional<std::string_view> value) {
    if (!value) {
        out.reset();
    } else if (out) {
        out->assign(*value);
    } else {
        out.emplace(*value);
    }
}

// The first present value.
template <class T>
const std::optional<T>& first_of(const std::optional<T>& a, const std::optional<T>& b) {
    // Returns a reference into one of the arguments, so both must outlive its use; here they are
    // members of the state and the view.
    return a ? a : b;
}

std::optional<std::string_view> view_of(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

// A field of the state, else a channel variable, else a second field.
std::optional<std::string_view> field_or_variable(const std::optional<std::string>& field,
                                                  const core::SessionState& state,
                                                  std::string_view variable,
                                                  const std::optional<std::string>& fallback) {
    // With no caller_id_number but a sip_from_user variable, the variable is used; the caller
    // field counts only when both are missing.
    if (field) return std::string_view(*field);
    if (auto value = state.variables.get(variable)) return value;
    return view_of(fallback);
}

Direction direction_of(const core::SessionState& state) {
    // The tracked direction wins. Otherwise the "direction" variable must be exactly "inbound" or
    // "outbound", and anything else is Unknown.
    if (state.direction) {
        return *state.direction == core::CallDirection::Inbound ? Direction::Inbound
                                                                : Direction::Outbound;
    }
    const auto variable = state.variables.get("direction");
    if (variable == "inbound") return Direction::Inbound;
    if (variable == "outbound") return Direction::Outbound;
    return Direction::Unknown;
}

}  // namespace

UpdateKind update_kind(const core::LogEntry& entry) {
    const Category category = entry.classification.category();
    const std::string_view message = entry.message;
    // Checked before the category test: a StateChange entry whose message contains CS_DESTROY ends
    // the leg.
    if (category == Category::StateChange && message.find("CS_DESTROY") != std::string_view::npos)
        return UpdateKind::Ended;
    // From here on only lifecycle entries can be anything but Progress. A message holding Hangup
    // or Destroy ends the leg, and one starting with kNewChannel creates a row.
    if (category != Category::ChannelLifecycle) return UpdateKind::Progress;
    if (message.find("Hangup") != std::string_view::npos ||
        message.find("Destroy") != std::string_view::npos)
        return UpdateKind::Ended;
    if (message.starts_with(core::kNewChannel)) return UpdateKind::NewChannel;
    return UpdateKind::Progress;
}

bool fill_row_update(const core::LogEntry& entry, const core::SessionState* state,
                     const core::SessionView* view, RowUpdate& out) {
    // Returns before writing anything to out.
    if (!entry.uuid || entry.timestamp.empty()) return false;
    out.uuid.assign(*entry.uuid);
    out.timestamp.assign(entry.timestamp);
    out.kind = update_kind(entry);

    // A static empty view lets both branches read v without null checks; it is built once, on
    // first use.
    static const core::SessionView kNoView;
    const core::SessionView& v = view ? *view : kNoView;
    // Each value comes from the tracked state first, and from the view only when the state lacks
    // it.
    if (state) {
        assign(out.b_leg, first_of(state->other_leg, v.other_leg));
        assign(out.channel_state, first_of(state->channel_state, v.channel_state));
        assign(out.call_state, first_of(state->call_state, v.call_state));
        assign(out.context, first_of(state->first_context, v.first_context));
        // Direction, caller and callee come only from the state, never from the view.
        out.direction = direction_of(*state);
        assign(out.caller,
               field_or_variable(state->caller_id_number, *state, "sip_from_user", state->caller));
        assign(out.callee, field_or_variable(state->destination_number, *state, "sip_to_user",
                                             state->destination));
    } else {
        // The tracker let go of the session: only what the entry carried.
        assign(out.b_leg, v.other_leg);
        assign(out.channel_state, v.channel_state);
        assign(out.call_state, v.call_state);
        assign(out.context, v.first_context);
        out.direction = Direction::Unknown;
        out.caller.reset();
        out.callee.reset();
    }
    return true;
}

std::optional<RowUpdate> build_row_update(const core::LogEntry& entry,
                                          const core::SessionState* state,
                                          const core::SessionView* view) {
    RowUpdate update;
    if (!fill_row_update(entry, state, view, update)) return std::nullopt;
    return update;
}

}  // namespace tessly::app
