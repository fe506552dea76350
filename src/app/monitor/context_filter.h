#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessly::app {

// `--context`: which dialplan contexts the call table shows.
struct ContextFilter {
    enum class Mode { None, Include, Exclude };
    Mode mode = Mode::None;
    std::vector<std::string> names;  // compared exactly, case-sensitive
    bool operator==(const ContextFilter&) const = default;
};

// "default,public" includes those contexts; "-internal,-lab" (a "-" on the
// first name) excludes them, and every name loses one leading "-". Names are
// trimmed; empty pieces are dropped; nothing left means no filter.
ContextFilter parse_context_filter(std::string_view text);

// Whether a row with this context stays. A row whose context is not known
// yet stays in both modes: a call's context is only logged once the dialplan
// runs, after the row was created.
bool context_allowed(const ContextFilter& filter, const std::string* context);

}  // namespace tessly::app
