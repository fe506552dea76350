#pragma once

#include <initializer_list>
#include <string_view>

#include "core/entry/log_entry.h"
#include "core/line.h"
#include "core/message/classify.h"

namespace tessly::core::testing {

// An entry as the entry stream would build it from one primary line and its
// attached lines (no block unless the test adds one).
inline LogEntry make_entry(std::string_view line,
                           std::initializer_list<std::string_view> attached = {}) {
    const LogLine parsed = parse_line(line);
    LogEntry e;
    e.kind = parsed.kind;
    if (parsed.uuid) e.uuid = std::string(*parsed.uuid);
    if (parsed.timestamp) e.timestamp = std::string(*parsed.timestamp);
    e.level = parsed.level;
    if (parsed.source) e.source = std::string(*parsed.source);
    e.message = std::string(parsed.message);
    e.classification = classify(e.message);
    for (auto a : attached) e.attached.add(a);
    return e;
}

inline constexpr std::string_view kA = "aaaaaaaa-1111-4111-8111-111111111111";
inline constexpr std::string_view kB = "bbbbbbbb-2222-4222-8222-222222222222";
inline constexpr std::string_view kC = "cccccccc-3333-4333-8333-333333333333";
inline constexpr std::string_view kD = "dddddddd-4444-4444-8444-444444444444";

// "UUID 2024-03-05 14:07:09.123456 [INFO] switch_core_state_machine.c:1 MESSAGE"
inline std::string line_of(std::string_view uuid, std::string_view message,
                           std::string_view time = "14:07:09.123456") {
    return std::string(uuid) + " 2024-03-05 " + std::string(time) +
           " [INFO] switch_channel.c:100 " + std::string(message);
}

}  // namespace tessly::core::testing
