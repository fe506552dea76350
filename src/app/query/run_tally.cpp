#include "app/query/run_tally.h"

#include <fmt/core.h>

#include <algorithm>
#include <iostream>

#include "core/entry/entry_warning.h"
#include "core/text/control_chars.h"

namespace tessly::app {

void print_summary(const RunTally& t, bool stats, bool unclassified) {
    if (!stats && !unclassified) return;
    std::string out = fmt::format("{} entries, {} lines, {} unclassified, {} sessions\n", t.seen,
                                  t.lines_read, t.orphan_lines, t.session_count);
    for (const SeekStart& start : t.seek_starts)
        out += fmt::format("{}: started at line {} by --from\n",
                           core::escape_control_chars(start.name), start.line);
    const FieldSpanTally& spans = t.field_spans;
    if (stats && spans.total() > 0) {
        out += fmt::format("\n{} field spans in {}/{} entries (message {}, attached {})\n",
                           spans.total(), spans.entries_with_spans, t.matched, spans.in_messages,
                           spans.in_attached);
        std::vector<std::pair<std::string_view, std::uint64_t>> rows(spans.by_name.begin(),
                                                                     spans.by_name.end());
        // Most frequent first; the map already orders equal counts by name.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [name, count] : rows) out += fmt::format("  {:<20} {}\n", name, count);
    }
    if (unclassified && !t.unclassified_lines.empty()) {
        out += "\nunclassified lines:\n";
        for (const auto& u : t.unclassified_lines) {
            out += fmt::format("  L{}: {}", u.line_number, core::unclassified_kind_name(u.kind));
            if (!u.text.empty())
                out += fmt::format(
                    " | {}", core::escape_control_chars(core::cut_at_char_boundary(u.text, 100)));
            out += '\n';
        }
    }
    std::cerr << out;
}

}  // namespace tessly::app
