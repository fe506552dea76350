#include "core/session/sip_call_id.h"

namespace tessly::core {
namespace {

constexpr std::string_view kVariable = "sip_call_id";
constexpr std::string_view kPrefix = "variable_";

bool names_call_id(std::string_view name) {
    if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
    return name == kVariable;
}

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
    if (const auto* invite = entry.classification.get<SipInvitePayload>()) {
        if (invite->call_id) add(out, *invite->call_id);
    } else if (const auto* variable = entry.classification.get<VariablePayload>()) {
        if (names_call_id(variable->name)) add(out, variable->value);
    } else if (const auto* execute = entry.classification.get<ExecutePayload>()) {
        const std::string_view app = execute->application;
        const std::string_view args = execute->arguments;
        if (app == "set" || app == "export") {
            const auto eq = args.find('=');
            if (eq != std::string_view::npos && args.substr(0, eq) == kVariable)
                add(out, args.substr(eq + 1));
        }
    }
    return out;
}

}  // namespace tessly::core
