#include "core/session/session_tracker.h"

namespace tessly::core {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// "New Channel sofia/internal/1000@10.0.0.1 [6a1c...]": the name up to the
// last " [", as the session state takes it.
std::optional<std::string_view> new_channel_name(const LogEntry& entry) {
    if (entry.classification.category() != Category::ChannelLifecycle) return std::nullopt;
    const auto* lifecycle = entry.classification.get<ChannelLifecyclePayload>();
    constexpr std::string_view kNewChannel = "New Channel ";
    if (!lifecycle || !starts_with(lifecycle->text, kNewChannel)) return std::nullopt;
    const std::string_view text = lifecycle->text;
    const auto bracket = text.rfind(" [");
    if (bracket == std::string_view::npos || bracket < kNewChannel.size()) return std::nullopt;
    return text.substr(kNewChannel.size(), bracket - kNewChannel.size());
}

// loopback/X-b pairs with loopback/X-a: FreeSWITCH's loopback endpoint
// creates both halves of one call.
std::optional<std::string> loopback_partner(std::string_view name) {
    constexpr std::string_view kLoopback = "loopback/";
    if (name.size() < kLoopback.size() + 3 || !starts_with(name, kLoopback) ||
        name.substr(name.size() - 2) != "-b")
        return std::nullopt;
    std::string partner(name);
    partner.back() = 'a';
    return partner;
}

template <typename Map>
void remove_from(Map& index, const std::optional<std::string>& key, std::string_view uuid) {
    if (!key) return;
    const auto it = index.find(std::string_view(*key));
    if (it == index.end()) return;
    it->second.erase(uuid);
    if (it->second.empty()) index.erase(it);
}

template <typename Map>
void add_to(Map& index, const std::optional<std::string>& key, std::string_view uuid) {
    if (!key) return;
    auto it = index.find(std::string_view(*key));
    if (it == index.end()) it = index.try_emplace(*key).first;
    it->second.insert(uuid);
}

}  // namespace

SessionTracker::Indexed SessionTracker::indexed(const SessionState& s) {
    return {s.channel_name, s.bridge_target, s.other_leg, s.conference};
}

SessionTracker::Sessions::iterator SessionTracker::get_or_create(std::string_view uuid) {
    auto it = sessions_.find(uuid);
    if (it == sessions_.end())
        it = sessions_.try_emplace(std::string(uuid), std::make_shared<SessionState>()).first;
    return it;
}

SessionState& SessionTracker::writable(Sessions::iterator it) {
    if (it->second.use_count() > 1) it->second = std::make_shared<SessionState>(*it->second);
    return *it->second;
}

const SessionState* SessionTracker::session(std::string_view uuid) const {
    const auto it = sessions_.find(uuid);
    return it == sessions_.end() ? nullptr : it->second.get();
}

const std::unordered_set<std::string_view>* SessionTracker::uuids_named(
    std::string_view channel_name) const {
    const auto it = names_.find(channel_name);
    return it == names_.end() ? nullptr : &it->second;
}

const std::unordered_set<std::string_view>* SessionTracker::uuids_waiting_on(
    std::string_view target) const {
    const auto it = targets_.find(target);
    return it == targets_.end() ? nullptr : &it->second;
}

std::optional<std::string_view> SessionTracker::peer_of(std::string_view uuid) const {
    const auto it = peers_.find(uuid);
    if (it == peers_.end()) return std::nullopt;
    return it->second;
}

TrackedEntry SessionTracker::track(LogEntry entry) {
    if (!entry.uuid) return {std::move(entry), nullptr};
    auto it = get_or_create(*entry.uuid);
    const std::string_view uuid = it->first;  // stable: map nodes do not move
    SessionState& state = writable(it);
    const Indexed before = indexed(state);

    auto warnings = apply_entry(state, entry);
    conference_step(conferences_, uuid, state, entry);
    link_legs(entry, uuid);

    // Linking may have replaced this session's record (a copy on write).
    const std::shared_ptr<SessionState>& current = sessions_.find(uuid)->second;
    reindex(uuid, before, indexed(*current));

    for (auto& w : warnings) entry.warnings.push_back(std::move(w));
    return {std::move(entry), std::shared_ptr<const SessionView>(
                                  current, static_cast<const SessionView*>(current.get()))};
}

void SessionTracker::link_legs(const LogEntry& entry, std::string_view uuid) {
    const std::string_view message = entry.message;
    // a. The A-leg's originate succeeded: it names the B-leg by UUID or channel.
    constexpr std::string_view kPeer = "Peer UUID: ";
    if (message.find("Originate Resulted in Success") != std::string_view::npos) {
        if (const auto at = message.find(kPeer); at != std::string_view::npos) {
            const auto peer = trim(message.substr(at + kPeer.size()));
            if (!peer.empty()) link(uuid, peer);
            return;
        }
        const auto open = message.find(" [");
        if (open == std::string_view::npos) return;
        const auto close = message.find(']', open + 2);
        if (close == std::string_view::npos) return;
        const auto name = message.substr(open + 2, close - open - 2);
        if (name.empty()) return;
        if (auto b_leg = single_live(names_, name, uuid)) link(uuid, *b_leg);
        return;
    }
    // b. A new channel: the B-leg some A-leg is waiting for.
    const auto name = new_channel_name(entry);
    if (!name) return;
    if (const auto peer = peers_.find(uuid); peer != peers_.end()) {
        if (peer->second != uuid) link(std::string(peer->second), uuid);
        return;
    }
    if (auto a_leg = single_live(targets_, *name, uuid)) {
        link(*a_leg, uuid);
        return;
    }
    if (auto partner = loopback_partner(*name))
        if (auto a_leg = single_live(names_, *partner, uuid)) link(*a_leg, uuid);
}

std::optional<std::string_view> SessionTracker::single_live(const UuidSets& index,
                                                            std::string_view key,
                                                            std::string_view except) const {
    const auto it = index.find(key);
    if (it == index.end()) return std::nullopt;
    std::optional<std::string_view> found;
    for (std::string_view candidate : it->second) {
        if (candidate == except) continue;
        const SessionState* s = session(candidate);
        if (!s || is_ended(*s)) continue;
        if (found) return std::nullopt;  // ambiguous: link nothing
        found = candidate;
    }
    return found;
}

void SessionTracker::link(std::string_view a_in, std::string_view b_in) {
    // Copies: the views may point into index entries this function changes.
    const std::string a(a_in), b(b_in);
    auto a_it = get_or_create(a);
    SessionState& a_state = writable(a_it);
    const auto a_target = a_state.bridge_target;
    const auto a_old = a_state.other_leg;
    a_state.other_leg = b;
    a_state.bridge_target.reset();

    SessionState& b_state = writable(get_or_create(b));
    const auto b_old = b_state.other_leg;
    b_state.other_leg = a;

    if (a_old && *a_old != b) peers_.erase(*a_old);
    peers_.insert_or_assign(b, a);
    if (b_old && *b_old != a) peers_.erase(*b_old);
    peers_.insert_or_assign(a, b);
    remove_from(targets_, a_target, a);
}

void SessionTracker::reindex(std::string_view uuid, const Indexed& before, const Indexed& after) {
    if (before.channel_name != after.channel_name) {
        remove_from(names_, before.channel_name, uuid);
        add_to(names_, after.channel_name, uuid);
    }
    if (before.bridge_target != after.bridge_target) {
        remove_from(targets_, before.bridge_target, uuid);
        add_to(targets_, after.bridge_target, uuid);
    }
    if (before.other_leg != after.other_leg) {
        if (after.other_leg) {
            if (before.other_leg) peers_.erase(*before.other_leg);
            peers_.insert_or_assign(*after.other_leg, std::string(uuid));
        } else if (before.other_leg) {
            peers_.erase(*before.other_leg);
        }
    }
    const auto& old_conf = before.conference;
    const auto& new_conf = after.conference;
    if (!old_conf || !new_conf || old_conf->name != new_conf->name) {
        if (old_conf) conferences_.remove_member(old_conf->name, uuid);
        if (new_conf) conferences_.add_member(new_conf->name, new_conf->id, uuid);
    }
}

std::optional<SessionState> SessionTracker::remove_session(std::string_view uuid) {
    const auto it = sessions_.find(uuid);
    if (it == sessions_.end()) return std::nullopt;
    // Unindex while the key the sets point into still exists.
    reindex(it->first, indexed(*it->second), Indexed{});
    SessionState state = it->second.use_count() == 1 ? std::move(*it->second) : *it->second;
    sessions_.erase(it);
    return state;
}

}  // namespace tessly::core
