#include "core/session/session_tracker.h"

#include <cassert>

#include "core/text/ascii.h"

namespace tessly::core {
namespace {

// "New Channel sofia/internal/1000@10.0.0.1 [6a1c...]": the name up to the
// last " [", as the session state takes it.
std::optional<std::string_view> new_channel_name(const LogEntry& entry) {
    if (entry.classification.category() != Category::ChannelLifecycle) return std::nullopt;
    const auto* lifecycle = entry.classification.get<ChannelLifecyclePayload>();
    constexpr std::string_view kNewChannel = "New Channel ";
    if (!lifecycle || !lifecycle->text.starts_with(kNewChannel)) return std::nullopt;
    const std::string_view text = lifecycle->text;
    const auto bracket = text.rfind(" [");
    if (bracket == std::string_view::npos || bracket < kNewChannel.size()) return std::nullopt;
    return text.substr(kNewChannel.size(), bracket - kNewChannel.size());
}

// loopback/X-b pairs with loopback/X-a: FreeSWITCH's loopback endpoint
// creates both halves of one call.
std::optional<std::string> loopback_partner(std::string_view name) {
    constexpr std::string_view kLoopback = "loopback/";
    if (name.size() < kLoopback.size() + 3 || !name.starts_with(kLoopback) ||
        name.substr(name.size() - 2) != "-b")
        return std::nullopt;
    std::string partner(name);
    partner.back() = 'a';
    return partner;
}

// Enters `member` among the live members of `entry`, or takes it out.
template <typename Entry, typename Member>
void mark_live(Entry& entry, Member* member, bool live) {
    if (live)
        entry.second.live.insert(member);
    else
        entry.second.live.erase(member);
}

// Leaves `entry` (an entry of `index`): removes `member` from it, and the entry itself once it
// has no member left.
template <typename Index, typename Member>
void leave(Index& index, typename Index::value_type*& entry, Member* member) {
    entry->second.all.erase(member);
    entry->second.live.erase(member);
    if (entry->second.all.empty() && entry->second.live.empty()) index.erase(entry);
    entry = nullptr;
}

// Moves a session within one index (names or targets) from its old key and liveness to its
// new ones. `entry` is the session's entry in the index, null while it has no key there.
template <typename Index, typename Member>
void move_member(Index& index, typename Index::value_type*& entry,
                 std::optional<std::string_view> old_key, bool old_live,
                 const std::optional<std::string>& new_key, bool new_live, Member* member) {
    const bool same_key = old_key.has_value() == new_key.has_value() &&
                          (!old_key || *old_key == std::string_view(*new_key));
    if (same_key && old_live == new_live) return;
    if (same_key) {
        // Only liveness changed: the entry is at hand.
        if (entry) mark_live(*entry, member, new_live);
        return;
    }
    if (entry) leave(index, entry, member);
    if (new_key) {
        entry = index.try_emplace(*new_key).first;
        entry->second.all.insert(member);
        if (new_live) entry->second.live.insert(member);
    }
}

}  // namespace

void SessionTracker::Indexed::Text::take(const std::optional<std::string>& value) {
    present = value.has_value();
    if (present) text.assign(*value);
}

bool SessionTracker::Indexed::Text::operator==(const std::optional<std::string>& value) const {
    return present == value.has_value() && (!present || text == *value);
}

std::optional<std::string_view> SessionTracker::Indexed::Text::get() const {
    if (!present) return std::nullopt;
    return std::string_view(text);
}

void SessionTracker::Indexed::take_keys(const SessionState& s) {
    channel_name.take(s.channel_name);
    bridge_target.take(s.bridge_target);
    other_leg.take(s.other_leg);
    conference.present = s.conference.has_value();
    if (conference.present) conference.text.assign(s.conference->name);
}

void SessionTracker::Indexed::take(const SessionState& s) {
    take_keys(s);
    live = !is_ended(s);
}

SessionTracker::Session* SessionTracker::get_or_create(std::string_view uuid) {
    const auto [session, made] = sessions_.try_emplace(uuid);
    if (made) session->second.state = std::make_shared<SessionState>();
    return session;
}

SessionTracker::Session* SessionTracker::RecentSessions::find(std::string_view uuid) {
    for (std::size_t i = 0; i < kSize && sessions[i]; ++i)
        if (sessions[i]->first.equals(uuid)) {
            Session* found = sessions[i];
            std::copy_backward(sessions.begin(), sessions.begin() + i, sessions.begin() + i + 1);
            sessions[0] = found;
            return found;
        }
    return nullptr;
}

void SessionTracker::RecentSessions::put(Session* session) {
    std::copy_backward(sessions.begin(), sessions.end() - 1, sessions.end());
    sessions[0] = session;
}

void SessionTracker::RecentSessions::forget(const Session* session) {
    const auto it = std::find(sessions.begin(), sessions.end(), session);
    if (it == sessions.end()) return;
    std::copy(it + 1, sessions.end(), it);
    sessions.back() = nullptr;
}

SessionTracker::Session& SessionTracker::entry_session(std::string_view uuid) {
    if (Session* recent = recent_.find(uuid)) return *recent;
    Session& session = *get_or_create(uuid);
    recent_.put(&session);
    return session;
}

SessionState& SessionTracker::writable(Session& session) {
    std::shared_ptr<SessionState>& state = session.second.state;
    if (state.use_count() > 1) state = std::make_shared<SessionState>(*state);
    return *state;
}

const SessionState* SessionTracker::session(std::string_view uuid) const {
    const Session* session = sessions_.find(uuid);
    return session ? session->second.state.get() : nullptr;
}

const SessionTracker::SessionSet* SessionTracker::uuids_named(std::string_view channel_name) const {
    const IndexEntry* entry = names_.find(channel_name);
    return entry ? &entry->second.all : nullptr;
}

const SessionTracker::SessionSet* SessionTracker::uuids_waiting_on(std::string_view target) const {
    const IndexEntry* entry = targets_.find(target);
    return entry ? &entry->second.all : nullptr;
}

std::optional<std::string_view> SessionTracker::peer_of(std::string_view uuid) const {
    const auto* peer = peers_.find(uuid);
    if (!peer) return std::nullopt;
    return peer->second->first.view();
}

TrackedEntry SessionTracker::track(LogEntry entry) {
    auto view = track_in_place(entry);
    return {std::move(entry), std::move(view)};
}

std::shared_ptr<const SessionView> SessionTracker::track_in_place(LogEntry& entry) {
    Session* session = apply(entry);
    if (!session) return nullptr;
    const std::shared_ptr<SessionState>& state = session->second.state;
    return std::shared_ptr<const SessionView>(state, static_cast<const SessionView*>(state.get()));
}

const SessionState* SessionTracker::track_borrowed(LogEntry& entry) {
    Session* session = apply(entry);
    return session ? session->second.state.get() : nullptr;
}

SessionTracker::Session* SessionTracker::apply(LogEntry& entry) {
    if (!entry.uuid) return nullptr;
    Session& session = entry_session(*entry.uuid);
    const std::string_view uuid = session.first.view();  // stable: map nodes do not move
    SessionState& state = writable(session);
#ifndef NDEBUG
    // Checks below that an entry that did not announce a change to an indexed field made none.
    const Indexed unannounced = [&] {
        Indexed as_was;
        as_was.take(state);
        return as_was;
    }();
#endif
    before_.live_taken = before_.keys_taken = false;
    state.watcher = &before_;

    auto warnings = apply_entry(state, entry);
    conference_step(conferences_, uuid, state, entry);
    // Linking may add sessions (entries do not move when the table grows) and replace this
    // session's record (a copy on write), so the record is read from the node afterwards.
    link_legs(entry, session);
    const std::shared_ptr<SessionState>& current = session.second.state;
    state.watcher = nullptr;  // a record replaced by a copy is still held by a view
    current->watcher = nullptr;
    if (before_.keys_taken) {
        reindex(session, before_, *current);
    } else if (before_.live_taken && before_.live != !is_ended(*current)) {
        // Only liveness changed, and it did: the keys are as they were.
        set_live(session, !before_.live);
    }
#ifndef NDEBUG
    // The session's index entries are those of its keys.
    const auto entry_of = [](UuidSets& index, const std::optional<std::string>& key) {
        return key ? index.find(*key) : nullptr;
    };
    assert(session.second.named == entry_of(names_, current->channel_name));
    assert(session.second.waiting == entry_of(targets_, current->bridge_target));
    if (!before_.keys_taken)
        assert(unannounced.channel_name == current->channel_name &&
               unannounced.bridge_target == current->bridge_target &&
               unannounced.other_leg == current->other_leg &&
               unannounced.conference.present == current->conference.has_value() &&
               (!current->conference || unannounced.conference.text == current->conference->name));
    if (!before_.live_taken) assert(unannounced.live == !is_ended(*current));
#endif

    for (auto& w : warnings) entry.warnings.push_back(std::move(w));
    return &session;
}

void SessionTracker::link_legs(const LogEntry& entry, Session& session) {
    const std::string_view message = entry.message;
    const std::string_view uuid = session.first.view();
    // a. The A-leg's originate succeeded: it names the B-leg by UUID or channel.
    constexpr std::string_view kPeer = "Peer UUID: ";
    if (message.find("Originate Resulted in Success") != std::string_view::npos) {
        if (const auto at = message.find(kPeer); at != std::string_view::npos) {
            const auto peer = trim_ascii(message.substr(at + kPeer.size()));
            if (peer.empty()) return;
            link(session, *get_or_create(peer));
            return;
        }
        const auto open = message.find(" [");
        if (open == std::string_view::npos) return;
        const auto close = message.find(']', open + 2);
        if (close == std::string_view::npos) return;
        const auto name = message.substr(open + 2, close - open - 2);
        if (name.empty()) return;
        if (Session* b_leg = single_live(names_, name, &session)) link(session, *b_leg);
        return;
    }
    // b. A new channel: the B-leg some A-leg is waiting for.
    const auto name = new_channel_name(entry);
    if (!name) return;
    if (const auto* peer = peers_.find(uuid)) {
        if (peer->second != &session) link(*peer->second, session);
        return;
    }
    if (Session* a_leg = single_live(targets_, *name, &session)) {
        link(*a_leg, session);
        return;
    }
    if (auto partner = loopback_partner(*name))
        if (Session* a_leg = single_live(names_, *partner, &session)) link(*a_leg, session);
}

SessionTracker::Session* SessionTracker::single_live(const UuidSets& index, std::string_view key,
                                                     const Session* except) const {
    const IndexEntry* entry = index.find(key);
    if (!entry) return nullptr;
    Session* found = nullptr;
    bool ambiguous = false;
    entry->second.live.visit([&](Session* candidate) {
        if (candidate == except || is_ended(*candidate->second.state)) return true;
        if (found) {
            ambiguous = true;  // link nothing
            return false;
        }
        found = candidate;
        return true;
    });
    return ambiguous ? nullptr : found;
}

void SessionTracker::set_peer(std::string_view other_leg, Session* session) {
    peers_.try_emplace(other_leg).first->second = session;
}

void SessionTracker::link(Session& a_session, Session& b_session) {
    // Views of the map keys: linking adds and removes no session.
    const std::string_view a = a_session.first.view(), b = b_session.first.view();
    {
        // Linked already, both ways and in peers: nothing to change (an originate that
        // succeeds after its B-leg was linked by origination_uuid).
        const SessionState& as = *a_session.second.state;
        const SessionState& bs = *b_session.second.state;
        const auto peer_is = [&](std::string_view key, const Session* session) {
            const auto* peer = peers_.find(key);
            return peer && peer->second == session;
        };
        if (as.other_leg == b && bs.other_leg == a && !as.bridge_target && peer_is(b, &a_session) &&
            peer_is(a, &b_session))
            return;
    }
    SessionState& a_state = writable(a_session);
    before_indexed_change(a_state);
    const auto a_old = std::move(a_state.other_leg);
    a_state.other_leg.emplace(b);
    a_state.bridge_target.reset();

    SessionState& b_state = writable(b_session);
    before_indexed_change(b_state);
    const auto b_old = std::move(b_state.other_leg);
    b_state.other_leg.emplace(a);

    if (a_old && *a_old != b) erase_peer(*a_old);
    set_peer(b, &a_session);
    if (b_old && *b_old != a) erase_peer(*b_old);
    set_peer(a, &b_session);
    // A stops waiting on its target. If A's own entry is the one being applied, reindexing
    // afterwards finds it gone already.
    if (a_session.second.waiting) leave(targets_, a_session.second.waiting, &a_session);
}

void SessionTracker::set_live(Session& session, bool live) {
    for (IndexEntry* entry : {session.second.named, session.second.waiting})
        if (entry) mark_live(*entry, &session, live);
}

void SessionTracker::reindex(Session& session, const Indexed& before, const SessionState& after) {
    const std::string_view uuid = session.first.view();
    Session* const member = &session;
    const bool live = !is_ended(after);
    move_member(names_, session.second.named, before.channel_name.get(), before.live,
                after.channel_name, live, member);
    move_member(targets_, session.second.waiting, before.bridge_target.get(), before.live,
                after.bridge_target, live, member);
    if (!(before.other_leg == after.other_leg)) {
        const auto old_leg = before.other_leg.get();
        if (after.other_leg) {
            if (old_leg) erase_peer(*old_leg);
            set_peer(*after.other_leg, member);
        } else if (old_leg) {
            erase_peer(*old_leg);
        }
    }
    const auto old_conf = before.conference.get();
    const auto& new_conf = after.conference;
    if (!old_conf || !new_conf || *old_conf != new_conf->name) {
        if (old_conf) conferences_.remove_member(*old_conf, uuid);
        if (new_conf) conferences_.add_member(new_conf->name, new_conf->id, uuid);
    }
}

void SessionTracker::erase_peer(std::string_view uuid) {
    if (auto* peer = peers_.find(uuid)) peers_.erase(peer);
}

std::optional<SessionState> SessionTracker::remove_session(std::string_view uuid) {
    Session* session = sessions_.find(uuid);
    if (!session) return std::nullopt;
    recent_.forget(session);
    // Unindex while the key the sets point into still exists.
    const std::shared_ptr<SessionState>& record = session->second.state;
    before_.take(*record);
    reindex(*session, before_, SessionState{});
    SessionState state = record.use_count() == 1 ? std::move(*record) : *record;
    sessions_.erase(session);
    return state;
}

}  // namespace tessly::core
