#pragma once

#include <array>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/entry/log_entry.h"
#include "core/session/conference.h"
#include "core/session/node_map.h"
#include "core/session/pointer_set.h"
#include "core/session/session_key.h"
#include "core/session/session_state.h"

namespace tessly::core {

// An entry with the state of its channel after the entry was applied.
// Absent exactly when the entry has no channel UUID. The view shares the
// tracker's own state record: the tracker never changes a record that a view
// still points to (it copies it first), so a view stays as it was handed out
// and a consumer that drops each entry before the next costs no copy at all.
struct TrackedEntry {
    LogEntry entry;
    std::shared_ptr<const SessionView> view;
};

// Keeps one SessionState per channel UUID and links the legs of a call: the
// A-leg that bridged or originated and the B-leg FreeSWITCH created for it,
// by origination_uuid, by the dialled endpoint, by "Originate Resulted in
// Success" and by loopback pairs (loopback/X-a and loopback/X-b).
class SessionTracker {
    struct Members;
    using IndexEntry = std::pair<const SessionKey, Members>;
    // A session's record, and its entries in the name and target indices (null while it has
    // no channel name, or no bridge target): index entries do not move, so a change of
    // liveness reaches them without a probe.
    struct Record {
        std::shared_ptr<SessionState> state;
        IndexEntry* named = nullptr;
        IndexEntry* waiting = nullptr;
    };
    using Sessions = NodeMap<Record>;

  public:
    // A tracked session: its UUID and its record.
    using Session = Sessions::value_type;
    // Sessions by the address of their map node, which stays put while the session exists:
    // the index sets compare a pointer, not a UUID text.
    using SessionSet = PointerSet<Session>;

    SessionTracker() = default;
    // The indices point at the map's nodes: a tracker moves (the nodes go along) but is not
    // copied.
    SessionTracker(const SessionTracker&) = delete;
    SessionTracker& operator=(const SessionTracker&) = delete;
    SessionTracker(SessionTracker&&) noexcept = default;
    SessionTracker& operator=(SessionTracker&&) noexcept = default;

    TrackedEntry track(LogEntry entry);
    // `track` for an entry that stays where it is: applies it, appends its warnings to it and
    // returns the view of its channel (null when it has no UUID).
    std::shared_ptr<const SessionView> track_in_place(LogEntry& entry);
    // The same for a consumer that looks at the state only until it tracks the next entry: the
    // view is the tracker's own record (variables included), good until the next call that
    // tracks or removes, and nothing is shared, so the record is never copied on the next change.
    const SessionState* track_borrowed(LogEntry& entry);

    const SessionState* session(std::string_view uuid) const;
    std::optional<SessionState> remove_session(std::string_view uuid);

    std::size_t session_count() const { return sessions_.size(); }
    const ConferenceIndex& conferences() const { return conferences_; }

    // Read access to the indices, for tests and for related-leg discovery.
    const SessionSet* uuids_named(std::string_view channel_name) const;
    const SessionSet* uuids_waiting_on(std::string_view target) const;
    std::optional<std::string_view> peer_of(std::string_view uuid) const;

  private:
    // The sessions of one channel name or one bridge target, and the live ones among them
    // (what leg linking looks for). Channel names and bridge targets repeat from call to call
    // (the same phone, the same gateway), so `all` grows with the log while `live` stays as
    // small as the calls in progress.
    struct Members {
        SessionSet all;
        SessionSet live;
    };
    // Keyed in place: channel names and dial targets mostly fit a SessionKey, so a probe reads
    // the key from the entry it lands on.
    using UuidSets = NodeMap<Members>;

    // The fields the indices mirror, as they were before an entry changed them. Taken only
    // when an entry is about to change one of them (most entries change none), kept in the
    // tracker and overwritten, so that taking it reuses the strings' storage.
    struct Indexed final : IndexedFieldsWatcher {
        struct Text {
            std::string text;
            bool present = false;
            void take(const std::optional<std::string>& value);
            bool operator==(const std::optional<std::string>& value) const;
            std::optional<std::string_view> get() const;
        };
        Text channel_name;
        Text bridge_target;
        Text other_leg;
        Text conference;  // the conference's name
        bool live = false;
        // For the entry being applied: whether `live`, and the keys, were taken.
        bool live_taken = false;
        bool keys_taken = false;
        void take(const SessionState& s);
        void take_keys(const SessionState& s);
        // Takes what a change is about to touch, before the entry's first change to it. A
        // state change (the most common) touches only liveness, a flag.
        void before_indexed_change(const SessionState& s, IndexedChange change) override {
            if (!live_taken) live = !is_ended(s);
            live_taken = true;
            if (change == IndexedChange::Keys && !keys_taken) take_keys(s);
            keys_taken = keys_taken || change == IndexedChange::Keys;
        }
    };

    // Applies the entry to its channel's session and links and indexes what it changed; the
    // session, or null for an entry without a UUID.
    Session* apply(LogEntry& entry);
    // The session of the entry's channel. Consecutive entries mostly come from the same few
    // channels, so the recent sessions are tried before the map.
    Session& entry_session(std::string_view uuid);
    Session* get_or_create(std::string_view uuid);
    // The record of a session, ready to change: copied first if a view of it is out.
    static SessionState& writable(Session& session);
    // Links the legs the entry of `session` reveals (which may add sessions).
    void link_legs(const LogEntry& entry, Session& session);
    void link(Session& a, Session& b);
    // The one live member of `index` under `key` other than `except`, if there is exactly one.
    Session* single_live(const UuidSets& index, std::string_view key, const Session* except) const;
    void set_peer(std::string_view other_leg, Session* session);
    void reindex(Session& session, const Indexed& before, const SessionState& after);
    // Enters the session among the live members of its index entries, or takes it out.
    void set_live(Session& session, bool live);
    void erase_peer(std::string_view uuid);

    Sessions sessions_;
    UuidSets names_;
    UuidSets targets_;
    // By other_leg: the session that names it. A session is found here only under its current
    // other_leg (changing or removing the session erases the entry), so the node is alive.
    NodeMap<Session*> peers_;
    ConferenceIndex conferences_;
    Indexed before_;

    // The sessions `entry_session` returned last, the latest first: the two legs of a call
    // and the calls beside it take turns in the log. Map nodes do not move, so the pointers
    // stay good until their session is removed; a tracker moved from forgets them.
    struct RecentSessions {
        static constexpr std::size_t kSize = 4;
        std::array<Session*, kSize> sessions{};
        RecentSessions() = default;
        RecentSessions(RecentSessions&& other) noexcept : sessions(other.sessions) {
            other.sessions = {};
        }
        RecentSessions& operator=(RecentSessions&& other) noexcept {
            sessions = other.sessions;
            other.sessions = {};
            return *this;
        }
        Session* find(std::string_view uuid);
        void put(Session* session);
        void forget(const Session* session);
    };
    RecentSessions recent_;
};

// An entry and the state of its channel after it (null without a UUID), both borrowed: valid
// until the stream is asked for the next entry.
struct BorrowedTrackedEntry {
    LogEntry& entry;
    const SessionState* view;
};

// A tracker over any entry stream: anything with `std::optional<LogEntry> next()`, or with
// `LogEntry* advance()` (an entry the stream keeps until the next call), as EntryStream has.
template <typename Stream>
class TrackedEntryStream {
    static constexpr bool kHandsOutInPlace = requires(Stream & s) {
        { s.advance() } -> std::same_as<LogEntry*>;
    };

  public:
    explicit TrackedEntryStream(Stream stream) : stream_(std::move(stream)) {}

    std::optional<TrackedEntry> next() {
        if constexpr (kHandsOutInPlace) {
            // Moved once, from the stream's slot straight into the tracked entry.
            LogEntry* entry = stream_.advance();
            if (!entry) return std::nullopt;
            return tracked(std::move(*entry));
        } else {
            auto entry = stream_.next();
            if (!entry) return std::nullopt;
            return tracked(std::move(*entry));
        }
    }

    // `next` without a copy of the entry or a shared view, for a consumer that is done with
    // each entry before it asks for the next.
    std::optional<BorrowedTrackedEntry> advance() requires kHandsOutInPlace {
        LogEntry* entry = stream_.advance();
        if (!entry) return std::nullopt;
        return BorrowedTrackedEntry{*entry, tracker_.track_borrowed(*entry)};
    }

    Stream& inner() { return stream_; }
    SessionTracker& tracker() { return tracker_; }
    const SessionState* session(std::string_view uuid) const { return tracker_.session(uuid); }
    std::optional<SessionState> remove_session(std::string_view uuid) {
        return tracker_.remove_session(uuid);
    }

  private:
    // Built where it is returned: the entry is moved into it once.
    std::optional<TrackedEntry> tracked(LogEntry&& entry) {
        std::optional<TrackedEntry> out(std::in_place);
        out->entry = std::move(entry);
        out->view = tracker_.track_in_place(out->entry);
        return out;
    }

    Stream stream_;
    SessionTracker tracker_;
};

}  // namespace tessly::core
