/*
 * Collects the UUIDs of every leg tied to the entries a widened filter matches. discover_related
 * reads the files once, silently, with the filter's probe on the stream and a session tracker
 * following every entry. A matching entry adds its own UUID, the UUIDs named by its leg variables
 * or by set/export or bridge/att_xfer arguments, and its tracked other leg. Conference membership
 * is recorded for all entries, so that after the pass every member of a conference touched by a
 * match, and each member's other leg, also joins the set.
 */
#include "app/query/related_legs.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "app/files/file_lines.h"
#include "core/domain/channel_variable.h"
#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"
#include "core/session/session_state.h"
#include "core/session/session_tracker.h"
#include "core/text/ascii.h"
#include "core/uuid.h"

namespace tessly::app {
namespace {

// Channel variables whose values name other legs of the same call.
constexpr std::array<std::string_view, 14> kLegVariables = {
    "transfer_source",
    "transfer_history",
    "bridge_uuid",
    "signal_bond",
    "signal_bridge",
    "last_bridge_to",
    "originated_legs",
    "originating_leg_uuid",
    "origination_uuid",
    "loopback_from_uuid",
    "other_loopback_from_uuid",
    "other_loopback_leg_uuid",
    "other_leg_true_id",
    "loopback_bowout_other_uuid",
};

// `name` without its "variable_" prefix.
bool names_legs(std::string_view name) {
    if (name == "api_result") return true;  // exactly: API_RESULT is something else
    return std::any_of(kLegVariables.begin(), kLegVariables.end(),
                       [&](std::string_view v) { return core::ascii_iequals(v, name); });
}

void add_uuids_in(std::string_view value, UuidSet& out) {
    // Every UUID in the value is added, so a history variable listing several legs adds them all;
    // the set absorbs duplicates.
    for (const auto hit : core::find_uuids(value)) out.emplace(hit.uuid);
}

}  // namespace

void uuids_named_by(const core::LogEntry& entry, UuidSet& out) {
    if (entry.block)
        if (const auto* dump = std::get_if<core::ChannelDataBlock>(&*entry.block))
            for (const auto& [name, value] : dump->variables)
                if (names_legs(core::strip_variable_prefix(name))) add_uuids_in(value, out);
    const std::string_view message = entry.message;
    if (const auto* execute = entry.classification.get<core::ExecutePayload>()) {
        const std::string_view app = execute->application.of(message);
        const std::string_view args = execute->arguments.of(message);
        if (app == "set" || app == "export") {
            // Only the text after the first '=' is searched, and only when the name before it,
            // stripped of any variable_ prefix, names legs.
            const auto eq = args.find('=');
            if (eq != std::string_view::npos &&
                names_legs(core::strip_variable_prefix(args.substr(0, eq))))
                add_uuids_in(args.substr(eq + 1), out);
        } else if (app == "bridge" || app == "att_xfer") {
            // From bridge or att_xfer only the parsed origination_uuid is taken; arguments that
            // fail to parse add nothing.
            if (auto bridge = core::parse_bridge_data(args); bridge && bridge->origination_uuid)
                out.insert(*bridge->origination_uuid);
        }
    } else if (const auto* variable = entry.classification.get<core::VariablePayload>()) {
        if (names_legs(core::variable_name(*variable, message)))
            add_uuids_in(variable->value.of(message), out);
    }
}

UuidSet discover_related(const std::vector<LogFile>& files, const EntryFilter& widened) {
    std::vector<std::pair<std::unique_ptr<core::LineSource>, std::string>> sources;
    // The scan reads the same files and reports their problems.
    for (const auto& f : files)
        sources.emplace_back(lazy_lines(f.path, Reporting::Silent), f.path.string());
    core::EntryStream stream(std::make_unique<core::SourceChain>(std::move(sources)), false);
    const std::unique_ptr<core::EntryGate> probe = widened.probe();
    stream.set_probe(probe.get());
    core::SessionTracker tracker;

    UuidSet related;
    std::unordered_set<std::string> matched_conferences;
    std::unordered_map<std::string, UuidSet> conference_members;
    while (core::LogEntry* entry = stream.advance()) {
        const core::SessionView* view = tracker.track_borrowed(*entry);
        const auto* conference = view && view->conference ? &*view->conference : nullptr;
        // Recorded before the filter test: a conference member need not match to be pulled in
        // later.
        if (conference && entry->uuid) conference_members[conference->id].insert(*entry->uuid);
        if (!widened.matches(*entry)) continue;
        if (conference) matched_conferences.insert(conference->id);
        if (entry->uuid) related.insert(*entry->uuid);
        uuids_named_by(*entry, related);
        if (view && view->other_leg) related.insert(*view->other_leg);
    }
    // Expansion waits until the pass ends, so members that appear after the matching entry are
    // still included.
    for (const auto& id : matched_conferences) {
        const auto members = conference_members.find(id);
        if (members == conference_members.end()) continue;
        for (const auto& member : members->second) {
            related.insert(member);
            // Each member's session is read as the tracker holds it at the end, when its other leg
            // may only now be known.
            if (const auto* s = tracker.session(member); s && s->other_leg)
                related.insert(*s->other_leg);
        }
    }
    return related;
}

}  // namespace tessly::app
