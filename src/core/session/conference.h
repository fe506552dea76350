#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "core/session/conference_membership.h"
#include "core/session/session_state.h"
#include "core/text_hash.h"

namespace tessly::core {

struct LogEntry;

// What an entry says about conference membership.
struct ConferenceLeave {};
struct ConferenceJoin {
    std::string name;
    std::optional<std::string> profile;
};
using ConferenceEvent = std::variant<std::monostate, ConferenceLeave, ConferenceJoin>;

ConferenceEvent conference_event(const LogEntry& entry);

// The data of mod_conference's application: "sales@default+1234+flags{mute}",
// "bridge:3000:user/1001", "3000". Nothing when the name is empty.
std::optional<ConferenceJoin> parse_conference_data(std::string_view data);

// The conferences with their current members, by conference name.
class ConferenceIndex {
  public:
    std::optional<std::string_view> conference_id_for(std::string_view name) const;
    // Creates the conference with `id` if it is new; an existing one keeps its id.
    void add_member(std::string_view name, std::string_view id, std::string_view uuid);
    // Deletes the conference with its last member, so the next join starts a new id.
    void remove_member(std::string_view name, std::string_view uuid);

    struct Conference {
        std::string id;
        std::unordered_set<std::string, TextHash, std::equal_to<>> members;
    };
    const Conference* find(std::string_view name) const;

  private:
    std::unordered_map<std::string, Conference, TextHash, std::equal_to<>> conferences_;
};

// Applies the entry's conference event (or the conference_name variable) to
// the session of `uuid`.
void conference_step(const ConferenceIndex& index, std::string_view uuid, SessionState& state,
                     const LogEntry& entry);

// conference_member_id and conference_uuid from the session's variables.
void apply_conference_variables(ConferenceMembership& membership,
                                const SessionVariables& variables);

}  // namespace tessly::core
