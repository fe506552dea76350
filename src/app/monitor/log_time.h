#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessly::app {

// Seconds since a fixed epoch for a FreeSWITCH timestamp "YYYY-MM-DD hh:mm:ss"
// (anything after the 19th byte, such as microseconds, is ignored). Only the
// difference of two results means something; no time zone is applied, since
// both sides are log times. Absent when a field is not a decimal number; the
// separators are not checked and the values are not range-checked (a month
// 13 is January of the next year).
std::optional<std::int64_t> parse_log_time(std::string_view timestamp);

// A call's length: "4:07" up to 59:59, then "1:02:03".
std::string format_duration(std::int64_t seconds);

// How long ago: whole minutes "0m" to "59m", then hours "1h", then days "1d".
std::string format_age(std::int64_t seconds);

}  // namespace tessly::app
