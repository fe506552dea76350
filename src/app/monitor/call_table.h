#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/monitor/context_filter.h"
#include "app/monitor/queue.h"
#include "app/monitor/row_update.h"
#include "core/text_hash.h"

namespace tessly::app {

// The monitor's clock: time the monitor has been running, not log time.
using MonitorClock = std::chrono::steady_clock;

// One call leg of the table, named by the UUID whose "New Channel " entry
// created it.
struct CallRow {
    std::string a_leg;
    std::string started_at;    // timestamp of the "New Channel " entry
    std::string last_seen_at;  // timestamp of the latest update
    std::optional<std::string> b_leg;
    std::optional<std::string> caller;
    std::optional<std::string> callee;
    std::optional<std::string> context;
    Direction direction = Direction::Unknown;
    std::optional<core::CallState> call_state;
    std::optional<core::ChannelState> channel_state;
    std::optional<std::string> hung_up_at;  // timestamp of the first Ended update
    std::optional<MonitorClock::time_point> hung_up_instant;
    MonitorClock::time_point created_instant;
    // Creation order: rows created within one tick of the clock still keep
    // a stable order.
    std::uint64_t sequence = 0;

    bool ended() const { return hung_up_at.has_value(); }
};

using ForgetSender = Channel<std::string>::Sender;

// The calls the monitor shows, in display order: active rows before ended
// ones, and within each group the row created last first.
//
// Rows are kept by UUID, with an ordered index beside them, so an update
// costs a hash probe and a hangup moves one row: a switch with thousands of
// calls sends tens of thousands of updates a second.
class CallTable {
  public:
    // `forget` (may be empty) carries the UUIDs the reader's tracker may drop.
    CallTable(ContextFilter filter, ForgetSender forget, std::chrono::nanoseconds hangup_linger);
    CallTable(const CallTable&) = delete;
    CallTable& operator=(const CallTable&) = delete;

    void apply_update(const RowUpdate& update, MonitorClock::time_point now = MonitorClock::now());
    // Drops the ended rows that lingered long enough and tells the reader.
    void expire_lingering(MonitorClock::time_point now = MonitorClock::now());

    std::size_t size() const { return order_.size(); }
    std::size_t active_count() const { return active_; }
    // The row at a display position (0 is the top).
    const CallRow& row(std::size_t index) const { return *order_[order_.size() - 1 - index]; }
    const CallRow* find(std::string_view a_leg) const;
    std::optional<std::size_t> index_of(std::string_view a_leg) const;
    // The rows' A-legs in display order.
    std::vector<std::string> a_legs() const;

    // The greatest timestamp applied so far: the table's "now" for ages.
    const std::string& latest_timestamp() const { return latest_timestamp_; }
    bool given_up(std::string_view uuid) const;
    std::chrono::nanoseconds hangup_linger() const { return hangup_linger_; }

    // The row under the cursor, by A-leg.
    const std::optional<std::string>& selected() const { return selected_; }
    void select(std::optional<std::string> a_leg) { selected_ = std::move(a_leg); }
    // Position of the selected row; 0 when nothing (or a row no longer
    // there) is selected.
    std::size_t selected_index() const;

  private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return core::text_hash(s); }
    };
    using Rows = std::unordered_map<std::string, CallRow, TextHash, std::equal_to<>>;
    struct Hangup {
        MonitorClock::time_point instant;
        std::uint64_t sequence;
        std::string uuid;
    };

    // `order_` holds the rows sorted by this key, so the display order is
    // the reverse: ended rows first by creation, then active rows.
    static bool before(const CallRow* a, const CallRow* b);
    std::size_t position(const CallRow* row) const;
    void update_row(CallRow& row, const RowUpdate& update, MonitorClock::time_point now);
    CallRow& create_row(const RowUpdate& update, MonitorClock::time_point now);
    void remove_row(CallRow& row);
    void forget(const std::string& uuid);
    CallRow* find_row(std::string_view a_leg);

    ContextFilter filter_;
    ForgetSender forget_;
    std::chrono::nanoseconds hangup_linger_;
    Rows rows_;
    std::vector<CallRow*> order_;
    std::size_t active_ = 0;
    std::uint64_t next_sequence_ = 0;
    // A channel logs several entries in a row: the row found last is tried first.
    CallRow* last_found_ = nullptr;
    std::deque<Hangup> hangups_;  // in the order rows ended
    std::unordered_set<std::string, TextHash, std::equal_to<>> given_up_;
    std::string latest_timestamp_;
    std::optional<std::string> selected_;
};

// A linger of `seconds`, kept within what the clock can add.
std::chrono::nanoseconds linger_of_seconds(std::uint64_t seconds);

}  // namespace tessly::app
