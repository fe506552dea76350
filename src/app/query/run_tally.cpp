/*
 * Reports and merges the counts of scans. print_summary builds a text summary for the notes
 * stream. finish_summary writes JSON to the output sink instead when both --json and --stats are
 * set. add_tally folds a later scan's counts into an earlier one's, shifting its unclassified line
 * numbers by the lines that came before so they read as one scan's.
 */
#include "app/query/run_tally.h"

#include <fmt/core.h>

#include <algorithm>
#include <ostream>

#include "app/output/json_entry.h"
#include "app/output/json_writer.h"
#include "app/output/output_sink.h"
#include "core/entry/entry_warning.h"
#include "core/text/control_chars.h"

namespace tessly::app {

void print_summary(const RunTally& t, bool stats, bool unclassified, std::ostream& notes) {
    // With neither switch set, not even the header line is written.
    if (!stats && !unclassified) return;
    std::string out = fmt::format("{} entries, {} lines, {} unclassified, {} sessions\n", t.seen,
                                  t.lines_read, t.orphan_lines, t.session_count);
    // Seek starts are listed whenever a summary is printed, under either switch.
    for (const SeekStart& start : t.seek_starts)
        out += fmt::format("{}: started at line {} by --from\n",
                           core::escape_control_chars(start.name), start.line);
    const FieldSpanTally& spans = t.field_spans;
    // The field-span table is for --stats only, and is left out when no spans were counted.
    if (stats && spans.total() > 0) {
        out += fmt::format("\n{} field spans in {}/{} entries (message {}, attached {})\n",
                           spans.total(), spans.entries_with_spans, t.matched, spans.in_messages,
                           spans.in_attached);
        std::vector<std::pair<std::string_view, std::uint64_t>> rows(spans.by_name.begin(),
                                                                     spans.by_name.end());
        // Most frequent first; the map already orders equal counts by name.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        // Counts a:3, b:5, c:3 print as b, a, c: descending count, with ties kept in the map's
        // order.
        for (const auto& [name, count] : rows) out += fmt::format("  {:<20} {}\n", name, count);
    }
    if (unclassified && !t.unclassified_lines.empty()) {
        out += "\nunclassified lines:\n";
        for (const auto& [file, u] : t.unclassified_lines) {
            out += "  ";
            // A file name appears only when the line has one; names and text have control
            // characters escaped, and text is cut to 100 bytes at a character boundary.
            if (!file.empty()) out += core::escape_control_chars(file) + ':';
            out += fmt::format("L{}: {}", u.line_number, core::unclassified_kind_name(u.kind));
            if (!u.text.empty())
                out += fmt::format(
                    " | {}", core::escape_control_chars(core::cut_at_char_boundary(u.text, 100)));
            out += '\n';
        }
    }
    // The whole summary is built first and written with one insertion.
    notes << out;
}

std::string summary_json(const RunTally& t, bool unclassified) {
    std::string out;
    JsonWriter json(out);
    // Unlike the text summary, the JSON always carries kept_out and field_spans, even at zero;
    // only unclassified_lines depends on a switch.
    json.begin_object()
        .member("v", kJsonVersion)
        .member("stats", true)
        .member("entries", t.seen)
        .member("matched", t.matched)
        .member("lines", t.lines_read)
        .member("unclassified", t.orphan_lines)
        .member("sessions", t.session_count);
    json.key("kept_out")
        .begin_object()
        .member("uuid_column", t.kept_out[KeptOutReason::UuidColumn])
        .member("block_lines", t.kept_out[KeptOutReason::BlockLines])
        .member("uuid_elsewhere", t.kept_out[KeptOutReason::UuidElsewhere])
        .end_object();
    const FieldSpanTally& spans = t.field_spans;
    json.key("field_spans")
        .begin_object()
        .member("total", spans.total())
        .member("entries", spans.entries_with_spans)
        .member("in_messages", spans.in_messages)
        .member("in_attached", spans.in_attached);
    json.key("by_name").begin_object();
    for (const auto& [name, count] : spans.by_name) json.member(name, count);
    json.end_object().end_object();
    if (unclassified) {
        json.key("unclassified_lines").begin_array();
        for (const auto& [file, u] : t.unclassified_lines) {
            json.begin_object();
            if (!file.empty()) json.member("file", file);
            json.member("line", u.line_number)
                .member("kind", core::unclassified_kind_name(u.kind))
                .member("text", u.text)
                .end_object();
        }
        json.end_array();
    }
    json.end_object();
    // A trailing newline puts the summary object on a line of its own.
    out += '\n';
    return out;
}

// `later` is taken by value so its unclassified lines can be moved out.
void add_tally(RunTally& into, RunTally later, std::uint64_t lines_before) {
    into.seen += later.seen;
    into.matched += later.matched;
    for (std::size_t i = 0; i < into.kept_out.by_reason.size(); ++i)
        into.kept_out.by_reason[i] += later.kept_out.by_reason[i];
    into.lines_read += later.lines_read;
    into.orphan_lines += later.orphan_lines;
    into.session_count += later.session_count;
    into.failed_inputs += later.failed_inputs;
    // One shortened scan marks the whole run as shortened.
    into.context_shortened = into.context_shortened || later.context_shortened;
    for (auto& at : later.unclassified_lines) {
        at.line.line_number += lines_before;
        into.unclassified_lines.push_back(std::move(at));
    }
    into.seek_starts.insert(into.seek_starts.end(), later.seek_starts.begin(),
                            later.seek_starts.end());
}

void finish_summary(const RunTally& tally, const FilterArgs& args, OutputSink& out,
                    std::ostream& notes) {
    // JSON is written to the output sink and flushed there. Otherwise the text goes to notes, and
    // nothing is written unless --stats or --unclassified is set.
    if (args.json && args.stats) {
        out.write(summary_json(tally, args.unclassified));
        out.flush();
        return;
    }
    print_summary(tally, args.stats, args.unclassified, notes);
}

}  // namespace tessly::app
