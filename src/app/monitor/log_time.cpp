/*
 * Turns log timestamps into counts of seconds and formats counts of seconds for the call table.
 * parse_log_time reads fields at fixed byte offsets, and both formatters treat negative input as
 * zero.
 */
#include "app/monitor/log_time.h"

#include <fmt/core.h>

#include <chrono>

#include "core/text/unsigned_number.h"

namespace tessly::app {
namespace {

std::optional<unsigned> number_at(std::string_view text, std::size_t from, std::size_t length) {
    return core::parse_unsigned<unsigned>(text.substr(from, length));
}

}  // namespace

std::optional<std::int64_t> parse_log_time(std::string_view timestamp) {
    // Text shorter than 19 bytes cannot hold all six fields and gives no result.
    if (timestamp.size() < 19) return std::nullopt;
    const auto year = number_at(timestamp, 0, 4);
    const auto month = number_at(timestamp, 5, 2);
    const auto day = number_at(timestamp, 8, 2);
    const auto hour = number_at(timestamp, 11, 2);
    const auto minute = number_at(timestamp, 14, 2);
    const auto second = number_at(timestamp, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;

    // Out-of-range months and days carry over, as in a calendar walk.
    using namespace std::chrono;
    // Month 13 of 2023 gives months = 2023·12 + 12, so y = 2024 and m = 0, which is January 2024.
    // Day 32 of January adds 31 days to the first of the month and lands on February 1.
    const int months = static_cast<int>(*year) * 12 + static_cast<int>(*month) - 1;
    int y = months / 12;
    int m = months % 12;
    // This happens only for year 0, month 0: months is −1, and division truncates toward zero,
    // giving y = 0 and m = −1. The correction turns that into December of year −1.
    if (m < 0) {  // month 0 of year 0
        m += 12;
        --y;
    }
    const year_month first_of_month{std::chrono::year{y},
                                    std::chrono::month{static_cast<unsigned>(m) + 1}};
    const sys_days date = sys_days{first_of_month / 1} + days{static_cast<int>(*day) - 1};
    return std::int64_t{date.time_since_epoch().count()} * 86400 + std::int64_t{*hour} * 3600 +
           std::int64_t{*minute} * 60 + std::int64_t{*second};
}

std::string format_duration(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // 3599 gives "59:59", and 3600 gives "1:00:00".
    if (seconds <= 3599) return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string format_age(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds >= 86400) return fmt::format("{}d", seconds / 86400);
    if (seconds >= 3600) return fmt::format("{}h", seconds / 3600);
    // Fewer than 60 seconds gives "0m".
    return fmt::format("{}m", seconds / 60);
}

}  // namespace tessly::app
