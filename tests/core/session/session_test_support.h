/*
 * Shared helpers for the session tests: four fixed UUIDs, and line_of, which builds a log line for
 * make_entry to parse. The line has the UUID-prefixed form shown above, a fixed date and a chosen
 * time.
 */
#pragma once

#include <string>
#include <string_view>

#include "support/entry_builder.h"

namespace tessly::core::testing {

using tessly::testing::make_entry;

inline constexpr std::string_view kA = "aaaaaaaa-1111-4111-8111-111111111111";
inline constexpr std::string_view kB = "bbbbbbbb-2222-4222-8222-222222222222";
inline constexpr std::string_view kC = "cccccccc-3333-4333-8333-333333333333";
inline constexpr std::string_view kD = "dddddddd-4444-4444-8444-444444444444";

// "UUID 2024-03-05 14:07:09.123456 [INFO] switch_core_state_machine.c:1 MESSAGE"
inline std::string line_of(std::string_view uuid, std::string_view message,
                           std::string_view time = "14:07:09.123456") {
    // The level, source file and line number are fixed, so only the UUID, time and message vary
    // between test lines.
    return std::string(uuid) + " 2024-03-05 " + std::string(time) +
           " [INFO] switch_channel.c:100 " + std::string(message);
}

}  // namespace tessly::core::testing
