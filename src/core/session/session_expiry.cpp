/*
 * Removes sessions that have gone quiet in log time. These are ended sessions, and revenants:
 * sessions made again, without a channel name, for a uuid this class dropped before. track
 * advances now_ only forward and expires what is due before it tracks the entry. watched_ holds
 * each watched uuid's last_seen time. due_ holds the deadlines and is checked lazily. dropped_
 * remembers recent drops in FIFO order.
 */
#include "core/session/session_expiry.h"

namespace tessly::core {

const SessionState* SessionExpiry::track(SessionTracker& tracker, LogEntry& entry,
                                         std::optional<std::int64_t> log_time) {
    // Entries without a time, or with a time not past now_, run no expiry.
    if (log_time && (!now_ || *log_time > *now_)) {
        now_ = log_time;
        expire(tracker);
    }
    if (!entry.uuid) return tracker.track_borrowed(entry);
    // The count before tracking reveals below whether this entry created the session.
    const std::size_t sessions = tracker.session_count();
    const SessionState* state = tracker.track_borrowed(entry);
    if (!state || !now_) return state;
    const std::string_view uuid = *entry.uuid;
    if (is_ended(*state)) {
        // Each entry of an ended session pushes its quiet deadline back.
        watch(uuid, false);
        return state;
    }
    // Live channels with a name, nearly every entry, cost nothing more.
    if (state->channel_name) return state;
    const bool created = tracker.session_count() > sessions;
    if (created && dropped_.contains(uuid)) {
        watch(uuid, true);
    } else if (const auto it = watched_.find(uuid); it != watched_.end()) {
        it->second.last_seen = *now_;  // a revenant still logging
    }
    return state;
}

void SessionExpiry::watch(std::string_view uuid, bool revenant) {
    // Each uuid gets one due_ entry; watching again only refreshes last_seen and may mark it a
    // revenant.
    const auto [it, made] = watched_.try_emplace(std::string(uuid), Watch{*now_, revenant});
    if (made) {
        due_.push({*now_ + quiet_, it->first});
        return;
    }
    it->second.last_seen = *now_;
    it->second.revenant = it->second.revenant || revenant;
}

void SessionExpiry::expire(SessionTracker& tracker) {
    while (!due_.empty() && due_.top().at <= *now_) {
        Due due = due_.top();
        due_.pop();
        const auto it = watched_.find(due.uuid);
        if (it == watched_.end()) continue;
        const std::int64_t deadline = it->second.last_seen + quiet_;
        // Example: quiet_ 30, first due at 130. If last_seen moved to 125, then at now 140 the
        // deadline 155 is still ahead, so the entry is pushed back for 155.
        if (deadline > *now_) {
            due.at = deadline;
            due_.push(std::move(due));
            continue;
        }
        const bool revenant = it->second.revenant;
        watched_.erase(it);
        // Removed already (the monitor drops the calls its table let go of), or announced anew.
        const SessionState* state = tracker.session(due.uuid);
        if (!state || !(is_ended(*state) || (revenant && !state->channel_name))) continue;
        tracker.remove_session(due.uuid);
        remember_drop(due.uuid);
    }
}

void SessionExpiry::remember_drop(const std::string& uuid) {
    const auto [it, made] = dropped_.insert(uuid);
    if (!made) return;
    dropped_order_.push_back(*it);
    // Past kRememberedDrops, the oldest drop is forgotten.
    if (dropped_order_.size() > kRememberedDrops) {
        dropped_.erase(dropped_.find(dropped_order_.front()));
        dropped_order_.pop_front();
    }
}

}  // namespace tessly::core
