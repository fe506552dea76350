/*
 * Runs the one-shot dump. It opens the newest rotated file and the active log through
 * monitor_sources and chains them into one tracked entry stream. Every entry that has a UUID goes
 * into a CallTable, and the table's rows are then printed as tab-separated lines. Problems opening
 * the files are thrown as Error before anything is read.
 */
#include "app/monitor/dump.h"

#include <chrono>

#include "app/error.h"
#include "app/files/file_lines.h"
#include "app/monitor/call_table.h"
#include "app/monitor/monitor_sources.h"
#include "app/monitor/row_cells.h"
#include "app/output/output_sink.h"
#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"
#include "core/session/session_tracker.h"

namespace tessly::app {
namespace {

// Long enough that nothing ends its linger during a dump.
constexpr std::chrono::seconds kDumpLinger{3600};

// The ActiveLogOpener for a dump: the file is opened as plain lines to be read once, and an open
// failure's message is passed on unchanged.
Opened<LogSource> open_once(const std::filesystem::path& path) {
    Opened<FileLines> opened = open_lines(path);
    if (!opened) return Opened<LogSource>::fail(std::move(opened.error));
    return Opened<LogSource>::ok(std::move(opened.value));
}

void write_rows(const CallTable& table, OutputSink& out) {
    std::string line;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Each row's cells are built against the table's latest log timestamp, not the current
        // time.
        const auto cells = row_cells(table.row(i), table.latest_timestamp());
        line.clear();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) line += '\t';
            line += cells[c];
        }
        line += '\n';
        out.write(line);
    }
    // The output is flushed once, after the last row.
    out.flush();
}

}  // namespace

void run_dump(const std::filesystem::path& dir, const std::filesystem::path& active_log,
              const std::optional<std::string>& context, OutputSink& out) {
    const ContextFilter filter = context ? parse_context_filter(*context) : ContextFilter{};
    // This is checked before opening, so a missing active log is reported as "{path}: not found".
    if (auto missing = check_active_log(active_log)) throw Error(*missing);
    MonitorSources opened = monitor_sources(dir, active_log, open_once);
    if (!opened.error.empty()) throw Error(opened.error);

    std::vector<std::pair<std::unique_ptr<core::LineSource>, std::string>> named;
    for (MonitorSource& s : opened.sources)
        named.emplace_back(std::move(s.lines), std::move(s.name));
    core::TrackedEntryStream<core::EntryStream> stream(
        core::EntryStream(std::make_unique<core::SourceChain>(std::move(named))));

    CallTable table(filter, ForgetSender(), kDumpLinger);
    RowUpdate update;  // reused: its strings keep their storage from entry to entry
    // The time is taken once and used for every update; together with kDumpLinger, no row can
    // expire during the dump.
    const auto now = MonitorClock::now();
    while (const auto tracked = stream.advance()) {
        const core::LogEntry& entry = tracked->entry;
        // Entries without a UUID cannot belong to a call row and are skipped.
        if (!entry.uuid) continue;
        // Nothing drops sessions here, so the state after the entry is the state now.
        if (fill_row_update(entry, tracked->view, tracked->view, update))
            table.apply_update(update, now);
    }
    write_rows(table, out);
}

}  // namespace tessly::app
