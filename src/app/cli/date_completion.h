#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessly::app {

// The values a shell offers for --from, --until and --on while `word` is being typed: the
// rotation stamps of the log files, one level further than the word goes (year, month, day,
// hour, minute, second), written as 2024-03-05T14:07:09 and keeping the separators the word
// already has. "" offers the years, "2024-03" the days of March 2024, "2024-03-05" its hours as
// 2024-03-05T14. `stamps` are YYYY-MM-DD-hh-mm-ss; the candidates come sorted, each once.
std::vector<std::string> date_candidates(const std::vector<std::string>& stamps,
                                         std::string_view word);

}  // namespace tessly::app
