/*
 * Keeps the monitor's call rows in a map keyed by UUID, plus order_, a vector of pointers into
 * that map sorted by before. Read backwards, order_ gives the display order. apply_update ignores
 * a given-up UUID until its Ended update, patches known rows and creates rows only for New Channel
 * updates. A hangup moves its row into the ended group and queues it in hangups_, and
 * expire_lingering later removes the rows whose linger has passed. Pointers into rows_ stay valid
 * across inserts because unordered_map nodes do not move.
 */
#include "app/monitor/call_table.h"

#include <algorithm>
#include <limits>

namespace tessly::app {
namespace {

// A field is left as it was when the update carries no value, so a partial update never clears
// known data.
template <class T>
void overwrite_if_present(std::optional<T>& field, const std::optional<T>& value) {
    if (value) field = value;
}

}  // namespace

// Clamps the value so the conversion to nanoseconds cannot overflow; any count at or above the
// limit becomes nanoseconds::max().
std::chrono::nanoseconds linger_of_seconds(std::uint64_t seconds) {
    constexpr auto kMaxSeconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::nanoseconds::max()).count());
    if (seconds >= kMaxSeconds) return std::chrono::nanoseconds::max();
    return std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

CallTable::CallTable(ContextFilter filter, ForgetSender forget,
                     std::chrono::nanoseconds hangup_linger)
    : filter_(std::move(filter)), forget_(std::move(forget)), hangup_linger_(hangup_linger) {}

// Ended rows sort before active ones, and each group sorts by creation sequence, so order_ ends
// with the newest active row.
bool CallTable::before(const CallRow* a, const CallRow* b) {
    const bool a_active = !a->ended();
    const bool b_active = !b->ended();
    if (a_active != b_active) return b_active;
    return a->sequence < b->sequence;
}

// A binary search on the sort key. It is valid only while the row still has the key it was placed
// with, which is why update_row takes the position before setting hung_up_at.
std::size_t CallTable::position(const CallRow* row) const {
    return static_cast<std::size_t>(std::lower_bound(order_.begin(), order_.end(), row, before) -
                                    order_.begin());
}

const CallRow* CallTable::find(std::string_view a_leg) const {
    const auto it = rows_.find(a_leg);
    return it == rows_.end() ? nullptr : &it->second;
}

std::optional<std::size_t> CallTable::index_of(std::string_view a_leg) const {
    const CallRow* row = find(a_leg);
    if (!row) return std::nullopt;
    // The top of the display is the end of order_. For example, with 5 rows the entry at order_
    // index 4 is display index 0.
    return order_.size() - 1 - position(row);
}

std::vector<std::string> CallTable::a_legs() const {
    std::vector<std::string> out;
    out.reserve(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) out.push_back(row(i).a_leg);
    return out;
}

bool CallTable::given_up(std::string_view uuid) const {
    return given_up_.find(uuid) != given_up_.end();
}

std::size_t CallTable::selected_index() const {
    if (!selected_) return 0;
    return index_of(*selected_).value_or(0);
}

CallRow* CallTable::find_row(std::string_view a_leg) {
    // This is the fast path for a channel's run of consecutive entries.
    if (last_found_ && last_found_->a_leg == a_leg) return last_found_;
    const auto it = rows_.find(a_leg);
    if (it == rows_.end()) return nullptr;
    last_found_ = &it->second;
    return last_found_;
}

void CallTable::forget(const std::string& uuid) {
    // A failed send drops the sender, so every later forget does nothing.
    if (forget_ && !forget_.send(uuid)) forget_ = ForgetSender();
}

void CallTable::apply_update(const RowUpdate& update, MonitorClock::time_point now) {
    if (update.timestamp > latest_timestamp_) latest_timestamp_ = update.timestamp;

    // Skips the hash probe when no UUID has been given up.
    if (!given_up_.empty()) {
        if (const auto gone = given_up_.find(std::string_view(update.uuid));
            gone != given_up_.end()) {
            // The given-up entry is only needed until the leg ends; then both the entry and the
            // reader's session are dropped.
            if (update.kind == UpdateKind::Ended) {
                given_up_.erase(gone);
                forget(update.uuid);
            }
            return;
        }
    }

    CallRow* row = find_row(update.uuid);
    if (row) {
        update_row(*row, update, now);
    } else if (update.kind == UpdateKind::NewChannel) {
        row = &create_row(update, now);
    } else {
        // A leg that started before the history the monitor read has no row;
        // its session is of no use to the table once it ended.
        if (update.kind == UpdateKind::Ended) forget(update.uuid);
        return;
    }

    // The filter is checked after every update because the context may arrive later. A row that
    // fails the check is removed, and its UUID is ignored from then on.
    if (!context_allowed(filter_, row->context ? &*row->context : nullptr)) {
        given_up_.insert(row->a_leg);
        remove_row(*row);
    }
}

void CallTable::update_row(CallRow& row, const RowUpdate& update, MonitorClock::time_point now) {
    row.last_seen_at = update.timestamp;
    overwrite_if_present(row.b_leg, update.b_leg);
    overwrite_if_present(row.caller, update.caller);
    overwrite_if_present(row.callee, update.callee);
    overwrite_if_present(row.context, update.context);
    if (update.direction != Direction::Unknown) row.direction = update.direction;
    overwrite_if_present(row.call_state, update.call_state);
    overwrite_if_present(row.channel_state, update.channel_state);
    // Only the first Ended update moves the row; later ones just patch fields.
    if (update.kind != UpdateKind::Ended || row.ended()) return;

    // The row moves from the active group to the ended one; only the rows
    // between its old and new place shift.
    const std::size_t from = position(&row);
    row.hung_up_at = update.timestamp;
    row.hung_up_instant = now;
    const auto first = order_.begin();
    // Only the prefix before `from` is searched. The row, now ended, belongs after the ended rows
    // with a smaller sequence, and active rows never compare before it.
    const std::size_t to = static_cast<std::size_t>(
        std::lower_bound(first, first + static_cast<std::ptrdiff_t>(from), &row, before) - first);
    // Moves the row from `from` down to `to`. For example, with to=2 and from=5, entries 2..4
    // shift to 3..5.
    std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                first + static_cast<std::ptrdiff_t>(from) + 1);
    --active_;
    // The sequence is recorded so that expiry skips a later row that reuses the same UUID.
    hangups_.push_back({now, row.sequence, row.a_leg});
}

CallRow& CallTable::create_row(const RowUpdate& update, MonitorClock::time_point now) {
    CallRow& row = rows_[update.uuid];
    row.a_leg = update.uuid;
    row.started_at = update.timestamp;
    row.last_seen_at = update.timestamp;
    row.b_leg = update.b_leg;
    row.caller = update.caller;
    row.callee = update.callee;
    row.context = update.context;
    row.direction = update.direction;
    row.call_state = update.call_state;
    row.channel_state = update.channel_state;
    row.created_instant = now;
    row.sequence = next_sequence_++;
    // The newest active row sorts last.
    order_.push_back(&row);
    ++active_;
    return row;
}

void CallTable::remove_row(CallRow& row) {
    // Cleared so last_found_ does not point to the erased row.
    if (last_found_ == &row) last_found_ = nullptr;
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(position(&row)));
    if (!row.ended()) --active_;
    rows_.erase(row.a_leg);
}

void CallTable::expire_lingering(MonitorClock::time_point now) {
    std::vector<const CallRow*> expired;
    // Entries are queued in the order rows ended and all share one linger, so the loop can stop at
    // the first entry that is still lingering.
    while (!hangups_.empty() && now - hangups_.front().instant >= hangup_linger_) {
        const Hangup& hangup = hangups_.front();
        const CallRow* row = find(hangup.uuid);
        // An entry whose row was removed, or replaced by a newer row with the same UUID, is
        // dropped with no effect.
        if (row && row->sequence == hangup.sequence) expired.push_back(row);
        hangups_.pop_front();
    }
    if (expired.empty()) return;

    // In display order: ended rows, the one created last first.
    std::sort(expired.begin(), expired.end(),
              [](const CallRow* a, const CallRow* b) { return a->sequence > b->sequence; });
    const std::unordered_set<const CallRow*> doomed(expired.begin(), expired.end());
    std::erase_if(order_, [&](const CallRow* row) { return doomed.count(row) != 0; });
    // The UUIDs are copied because each row, and its a_leg, is destroyed by rows_.erase.
    std::vector<std::string> uuids;
    uuids.reserve(expired.size());
    for (const CallRow* row : expired) uuids.push_back(row->a_leg);
    last_found_ = nullptr;
    for (const std::string& uuid : uuids) {
        rows_.erase(uuid);
        forget(uuid);
    }

    // A selection lost to expiry moves to the top row, or is cleared when the table is empty.
    if (selected_ && !find(*selected_)) {
        if (order_.empty())
            selected_.reset();
        else
            selected_ = row(0).a_leg;
    }
}

}  // namespace tessly::app
