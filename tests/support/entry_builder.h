#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/entry/log_entry.h"
#include "core/line.h"
#include "core/message/classify.h"

namespace tessly::testing {

// An entry as the entry stream would build it from one primary line and its
// attached lines (no block unless the test adds one).
inline core::LogEntry make_entry(std::string_view line,
                                 std::initializer_list<std::string_view> attached = {}) {
    const core::LogLine parsed = core::parse_line(line);
    core::LogEntry e;
    e.kind = parsed.kind;
    if (parsed.uuid) e.uuid = std::string(*parsed.uuid);
    if (parsed.timestamp) e.timestamp = std::string(*parsed.timestamp);
    e.level = parsed.level;
    if (parsed.source) e.source = std::string(*parsed.source);
    e.message = std::string(parsed.message);
    e.classification = core::classify(e.message);
    for (auto a : attached) e.attached.add(a);
    return e;
}

}  // namespace tessly::testing
