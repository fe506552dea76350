#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/entry/log_entry.h"
#include "core/session/session_tracker.h"
#include "core/text_hash.h"

namespace tessly::core {

// Lets a tracker that follows a log for days forget the channels that are over, so that its
// memory follows the calls in progress rather than every call ever seen.
//
// A session is dropped once it has ended (`is_ended`) and its channel has logged nothing for
// `quiet` seconds of log time: log time is the greatest timestamp read so far, never a clock.
// FreeSWITCH goes on logging a channel for a moment after CS_DESTROY ("SOFIA DESTROY", "State
// DESTROY going to sleep"), and an operator following a call with `--session` or a B-leg being
// linked may still need it; ten minutes covers both. Live sessions are never dropped, however
// long they stay quiet: a call can last hours without a line.
//
// A later entry of a dropped UUID starts afresh, as a new session would. Such a revenant that
// does not announce itself anew (no channel name, from "New Channel" or CHANNEL_DATA) is dropped
// again once quiet, ended or not, so stray entries never pile up sessions that cannot end.
class SessionExpiry {
  public:
    static constexpr std::int64_t kQuietSeconds = 600;
    // How many dropped UUIDs are remembered to recognise their revenants.
    static constexpr std::size_t kRememberedDrops = 16384;

    explicit SessionExpiry(std::int64_t quiet_seconds = kQuietSeconds) : quiet_(quiet_seconds) {}

    // Tracks `entry` with `tracker` (`SessionTracker::track_borrowed`: the state returned is
    // good until the tracker's next change), logged at `log_time` (seconds, from the entry's
    // timestamp; absent when it has none). Before that, drops the sessions that ended and have
    // been quiet long enough at the latest log time, so the state handed out is never one
    // dropped in the same call.
    const SessionState* track(SessionTracker& tracker, LogEntry& entry,
                              std::optional<std::int64_t> log_time);

    // The sessions waiting to be dropped once quiet: ended ones and revenants.
    std::size_t watched() const { return watched_.size(); }

  private:
    struct Watch {
        std::int64_t last_seen;
        bool revenant;
    };
    struct Due {
        std::int64_t at;
        std::string uuid;
        bool operator>(const Due& other) const { return at > other.at; }
    };
    using Watched = std::unordered_map<std::string, Watch, TextHash, std::equal_to<>>;

    void expire(SessionTracker& tracker);
    void watch(std::string_view uuid, bool revenant);
    void remember_drop(const std::string& uuid);

    std::int64_t quiet_;
    std::optional<std::int64_t> now_;
    Watched watched_;
    // One deadline per watched session, the earliest first. A session that logged again since
    // is put back with its new deadline when its old one comes up.
    std::priority_queue<Due, std::vector<Due>, std::greater<>> due_;
    std::unordered_set<std::string, TextHash, std::equal_to<>> dropped_;
    std::deque<std::string_view> dropped_order_;  // the keys of `dropped_`, oldest first
};

}  // namespace tessly::core
