#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/log_file.h"

namespace tessly::app {

// Which end of a range a user's date bound closes.
enum class BoundSide { Lower, Upper };

// A user's date bound ("2024", "2024-03-05 14", "2024-03-05T14:07") as a date
// key YYYY-MM-DD-hh-mm-ss: missing pieces come from the earliest (Lower) or
// latest (Upper) template. Keys compare bytewise.
std::string bound_key(std::string_view bound, BoundSide side);

// Whether a user's date bound is a prefix of YYYY-MM-DD-hh-mm-ss as `bound_key` reads it:
// pieces separated by "-", a blank, ":" or "T", each empty (the template fills it) or all
// digits of its width (4 for the year, 2 after it) within its range (month 01-12, day 01-31,
// hour 00-23, minute and second 00-59), at most six of them and at least one not empty.
// "2020/01/01", "2024-13-01", "2024-03-05 25:00" and "yesterday" are not.
bool is_valid_bound(std::string_view bound);

// The message for a bound that is not valid.
std::string invalid_bound_message(std::string_view bound);

// The files a date range needs, in list order. A rotated file holds the lines
// written before its stamp, so the first file stamped after `until` is kept,
// and a file stamped before `from` is kept when its successor is not.
std::vector<LogFile> select_by_date(const std::vector<LogFile>& files,
                                    const std::optional<std::string>& from,
                                    const std::optional<std::string>& until);

}  // namespace tessly::app
