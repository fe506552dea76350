/*
 * Turns a `--context` argument into a list of context names to include or exclude, and tests a
 * row's context against it. parse_context_filter builds the filter once, and context_allowed is
 * then called for each row.
 */
#include "app/monitor/context_filter.h"

#include <algorithm>

#include "core/text/white_space.h"

namespace tessly::app {

ContextFilter parse_context_filter(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view piece = core::trim_white_space(text.substr(0, comma));
        if (!piece.empty()) pieces.push_back(piece);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    ContextFilter filter;
    if (pieces.empty()) return filter;
    // The mode comes from the first piece only: in "-a,b" both are excluded, while in "a,-b" the
    // name "-b" is included as written.
    filter.mode = pieces.front().starts_with('-') ? ContextFilter::Mode::Exclude
                                                  : ContextFilter::Mode::Include;
    for (std::string_view piece : pieces) {
        if (filter.mode == ContextFilter::Mode::Exclude && piece.starts_with('-'))
            piece.remove_prefix(1);
        filter.names.emplace_back(piece);
    }
    return filter;
}

bool context_allowed(const ContextFilter& filter, const std::string* context) {
    if (filter.mode == ContextFilter::Mode::None || !context) return true;
    const bool listed =
        std::find(filter.names.begin(), filter.names.end(), *context) != filter.names.end();
    return filter.mode == ContextFilter::Mode::Include ? listed : !listed;
}

}  // namespace tessly::app
