#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/text/text_range.h"

namespace tessly::core {

// The dialplan's "Processing" line, e.g.
//   Processing Bob Smith <1000>->1001 in context default
// with every position a range of the parsed text.
struct ProcessingLine {
    std::optional<TextRange> caller_name;    // Bob Smith
    std::optional<TextRange> caller_number;  // 1000
    TextRange destination;                   // 1001; may be empty
    TextRange context;                       // default; never empty
};

// Nothing when the text has no "Processing ", no " in context " followed by
// a word after it, or no "->" arrow.
std::optional<ProcessingLine> parse_processing(std::string_view text);

}  // namespace tessly::core
