/*
 * Collects the SIP Call-IDs one log entry carries, from a channel-data dump block first and then
 * from at most one classification payload (an invite's call-id, a variable line, or a set or
 * export execute). Every value passes through `add`, which drops empty and "(null)" values and
 * duplicates while keeping first-seen order. The returned views point into the entry.
 */
#include "core/session/sip_call_id.h"

#include "core/domain/channel_variable.h"

namespace tessly::core {
namespace {

constexpr std::string_view kVariable = "sip_call_id";

// Matches both the bare name and the name with kVariablePrefix in front, the form dump variables
// carry.
bool names_call_id(std::string_view name) {
    if (name.starts_with(kVariablePrefix)) name.remove_prefix(kVariablePrefix.size());
    return name == kVariable;
}

// A linear duplicate check is enough because the list holds only a few values.
void add(std::vector<std::string_view>& out, std::string_view value) {
    if (value.empty() || value == "(null)") return;
    for (std::string_view known : out)
        if (known == value) return;
    out.push_back(value);
}

}  // namespace

std::vector<std::string_view> sip_call_ids(const LogEntry& entry) {
    std::vector<std::string_view> out;
    if (entry.block)
        if (const auto* dump = std::get_if<ChannelDataBlock>(&*entry.block))
            for (const auto& [name, value] : dump->variables)
                if (names_call_id(name)) add(out, value);
    // The payload branches exclude each other, so the classification adds at most one value on top
    // of the dump's.
    if (const auto* invite = entry.classification.get<SipInvitePayload>()) {
        if (invite->call_id) add(out, invite->call_id->of(entry.message));
    } else if (const auto* variable = entry.classification.get<VariablePayload>()) {
        if (names_call_id(variable->name.of(entry.message)))
            add(out, variable->value.of(entry.message));
    } else if (const auto* execute = entry.classification.get<ExecutePayload>()) {
        const std::string_view app = execute->application.of(entry.message);
        const std::string_view args = execute->arguments.of(entry.message);
        // The arguments are "name=value"; only an exact name before the first '=' counts, so
        // "sip_call_id_x=1" is skipped.
        if (app == "set" || app == "export") {
            const auto eq = args.find('=');
            if (eq != std::string_view::npos && args.substr(0, eq) == kVariable)
                add(out, args.substr(eq + 1));
        }
    }
    return out;
}

}  // namespace tessly::core
