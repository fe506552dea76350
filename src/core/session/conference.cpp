/*
 * Turns log entries into conference joins and leaves and applies them to a session's conference
 * membership. conference_event reads one entry. A "Channel leaving conference" message is a leave.
 * A run of the conference application, or a transfer into "[conference:...]", is a join, and
 * parse_conference_data splits its data into a name and a profile. conference_step applies that
 * event to the SessionState. With no event, it falls back to the conference_name variable unless
 * the session has left. It only reads the ConferenceIndex: an existing conference of that name
 * lends its id, and otherwise the session's own uuid becomes the id.
 */
#include "core/session/conference.h"

#include <cstdint>

#include "core/entry/log_entry.h"
#include "core/text/unsigned_number.h"

namespace tessly::core {
namespace {

// "+7" and "7" are member 7; anything else, or a number past 32 bits, is none.
std::optional<std::uint32_t> member_id(std::string_view text) {
    return parse_unsigned<std::uint32_t>(text, PlusSign::Allowed);
}

}  // namespace

std::optional<ConferenceJoin> parse_conference_data(std::string_view data) {
    // Example: "sales@default+1234+flags{mute}" is first cut to "sales@default+1234", then to
    // "sales@default" below, giving name "sales" and profile "default".
    data = data.substr(0, data.find("+flags{"));
    constexpr std::string_view kBridge = "bridge:";
    // "bridge:3000:user/1001" leaves "3000". A bridge form with no second colon gives no join.
    if (data.starts_with(kBridge)) {
        const auto rest = data.substr(kBridge.size());
        const auto colon = rest.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        data = rest.substr(0, colon);
    }
    while (!data.empty() && data.front() == ' ') data.remove_prefix(1);
    data = data.substr(0, data.find('+'));  // a PIN or more options follow
    ConferenceJoin join;
    // The last '@' splits, so "a@b@c" gives name "a@b" and profile "c".
    const auto at = data.rfind('@');
    if (at == std::string_view::npos) {
        join.name = std::string(data);
    } else {
        join.name = std::string(data.substr(0, at));
        join.profile = std::string(data.substr(at + 1));
    }
    // Data such as "@default" or "+1234" leaves an empty name and yields no join.
    if (join.name.empty()) return std::nullopt;
    return join;
}

ConferenceEvent conference_event(const LogEntry& entry) {
    const std::string_view message = entry.message;
    if (message.starts_with("Channel leaving conference")) return ConferenceLeave{};
    if (const auto* execute = entry.classification.get<ExecutePayload>();
        execute && execute->application == "conference") {
        if (auto join = parse_conference_data(execute->arguments)) return *join;
        // A conference run whose data names nothing is no event, and it is not also checked as a
        // transfer.
        return {};
    }
    // "Transfer sofia/internal/1000@x to XML[conference:3000@default@pbx]" is
    // how a transfer into a conference shows up.
    constexpr std::string_view kMarker = "[conference:";
    // starts_with is tested first, so back() never runs on an empty message.
    if (!message.starts_with("Transfer ") || message.back() != ']') return {};
    const auto marker = message.find(kMarker);
    if (marker != std::string_view::npos) {
        // For the example above, data becomes "3000@default@pbx]". The ']' is dropped, then
        // everything from the last '@' on, leaving "3000@default".
        auto data = message.substr(marker + kMarker.size());
        data.remove_suffix(1);
        if (const auto at = data.rfind('@'); at != std::string_view::npos)
            data = data.substr(0, at);
        if (auto join = parse_conference_data(data)) return *join;
    }
    return {};
}

std::optional<std::string_view> ConferenceIndex::conference_id_for(std::string_view name) const {
    const auto it = conferences_.find(name);
    if (it == conferences_.end()) return std::nullopt;
    return it->second.id;
}

const ConferenceIndex::Conference* ConferenceIndex::find(std::string_view name) const {
    const auto it = conferences_.find(name);
    return it == conferences_.end() ? nullptr : &it->second;
}

void ConferenceIndex::add_member(std::string_view name, std::string_view id,
                                 std::string_view uuid) {
    auto it = conferences_.find(name);
    if (it == conferences_.end())
        it = conferences_.emplace(std::string(name), Conference{std::string(id), {}}).first;
    it->second.members.emplace(uuid);
}

void ConferenceIndex::remove_member(std::string_view name, std::string_view uuid) {
    const auto it = conferences_.find(name);
    if (it == conferences_.end()) return;
    if (const auto member = it->second.members.find(uuid); member != it->second.members.end())
        it->second.members.erase(member);
    // The conference goes once it has no members, so a later add_member starts it with a fresh id.
    if (it->second.members.empty()) conferences_.erase(it);
}

void apply_conference_variables(ConferenceMembership& membership,
                                const SessionVariables& variables) {
    if (auto id = variables.get("conference_member_id"))
        if (auto number = member_id(*id)) membership.member_id = number;
    if (auto uuid = variables.get("conference_uuid")) {
        if (membership.conference_uuid)
            membership.conference_uuid->assign(*uuid);  // in place: most entries repeat it
        else
            membership.conference_uuid.emplace(*uuid);
    }
}

void conference_step(const ConferenceIndex& index, std::string_view uuid, SessionState& state,
                     const LogEntry& entry) {
    const ConferenceEvent event = conference_event(entry);
    if (std::holds_alternative<ConferenceLeave>(event)) {
        // before_indexed_change runs only when a membership is about to be cleared.
        // left_conference stops the conference_name variable, which may outlive the leave, from
        // rejoining it.
        if (state.conference) before_indexed_change(state);
        state.conference.reset();
        state.left_conference = true;
        return;
    }
    std::optional<ConferenceJoin> join;
    if (const auto* explicit_join = std::get_if<ConferenceJoin>(&event)) {
        join = *explicit_join;
        // An explicit join lifts the block that a leave set.
        state.left_conference = false;
    } else if (auto name = state.variables.get("conference_name"); name && !state.left_conference) {
        if (state.conference && state.conference->name == *name) {  // in it already
            apply_conference_variables(*state.conference, state.variables);
            return;
        }
        join = ConferenceJoin{std::string(*name), std::nullopt};
    }
    if (!join) {
        if (state.conference) apply_conference_variables(*state.conference, state.variables);
        return;
    }
    // Rejoining the same conference keeps its id and variables; the profile changes only when the
    // join names one.
    if (state.conference && state.conference->name == join->name) {
        if (join->profile) state.conference->profile = std::move(join->profile);
    } else {
        const auto id = index.conference_id_for(join->name);
        before_indexed_change(state);
        // A new membership starts with no conference_uuid or member_id; the apply call below fills
        // them from the variables.
        state.conference =
            ConferenceMembership{std::move(join->name), id ? std::string(*id) : std::string(uuid),
                                 std::move(join->profile), std::nullopt, std::nullopt};
    }
    apply_conference_variables(*state.conference, state.variables);
}

}  // namespace tessly::core
