#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli.h"
#include "app/files/log_file.h"

namespace tessly::app {

// The one needle a search can prescan for: PATTERN, else --fgrep, else the
// only --uuid value. --grep is never a needle.
std::optional<std::string> prescan_needle(const SearchArgs& args);

// Only distinctive needles pay for a pass over every file: a whole UUID, or
// a SIP-style user@host without blanks.
bool worth_prescanning(std::string_view needle);

// Whether the file's text (decompressed for .xz) holds the needle anywhere,
// ASCII case ignored. A file that cannot be read is kept: the scan reports it.
bool file_contains(const LogFile& file, std::string_view needle);

// The files that may contain the needle, tested in parallel, in list order.
std::vector<LogFile> prescan(const std::vector<LogFile>& files, const std::string& needle);

}  // namespace tessly::app
