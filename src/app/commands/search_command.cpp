/*
 * Runs a search in stages. It turns the date options into bounds and builds the entry filter. It
 * then picks the files: those named with --file, or those found in cli.dir, narrowed to the date
 * range, put in scan order and confirmed when large. With --call-id, the channels carrying the
 * Call-IDs narrow the filter to their UUIDs, and a prescan may then drop files lacking the needle.
 * --related replaces the UUIDs with the legs found in a first pass. A single plain file is split
 * in halves; otherwise per-file or general scanning runs, and the tally then drives the notes, the
 * summary and the InputFailed exit.
 */
#include "app/commands/search_command.h"

#include <unistd.h>

#include <fmt/core.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <numeric>
#include <ostream>

#include "app/error.h"
#include "app/files/date_range.h"
#include "app/files/file_lines.h"
#include "app/files/format_size.h"
#include "app/files/read_ahead.h"
#include "app/files/scan_order.h"
#include "app/query/call_id_channels.h"
#include "app/query/per_file_scan.h"
#include "app/query/prescan.h"
#include "app/query/related_legs.h"
#include "app/query/scan.h"
#include "app/query/split_output.h"
#include "app/query/split_stats.h"
#include "core/decode.h"
#include "core/text/unsigned_number.h"

namespace tessly::app {
namespace {

// Above this many files the question is asked whatever their size; at 20 or fewer only the byte
// total decides.
constexpr std::size_t kAlwaysAskAbove = 20;  // files
// 1 << 30 bytes, i.e. 1 GiB, used when TESSLY_CONFIRM_SIZE is unset.
constexpr std::uint64_t kDefaultConfirmSize = 1ull << 30;

// TooLarge breaks out of the switch to the final return, which also serves any value outside the
// three cases.
std::string_view number_fault_text(core::NumberFault fault) {
    switch (fault) {
        case core::NumberFault::Empty:
            return "cannot parse integer from empty string";
        case core::NumberFault::NotADigit:
            return "invalid digit found in string";
        case core::NumberFault::TooLarge:
            break;
    }
    return "number too large to fit in target type";
}

// The local date as YYYY-MM-DD: ten characters plus the terminator fill the 11-byte buffer
// exactly.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[11];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

struct Bounds {
    std::optional<std::string> from, until;
};

// --today wins over --on, which wins over --from/--until; the first two give a one-day range with
// the same date at both ends.
Bounds date_bounds(const SearchArgs& s) {
    if (s.today) return {today(), today()};
    if (s.on) return {s.on, s.on};
    return {s.from, s.until};
}

// Asks on the terminal; false means the user declined (not an error).
bool confirmed(const std::vector<LogFile>& files, std::ostream& notes) {
    const std::uint64_t total =
        std::accumulate(files.begin(), files.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const LogFile& f) { return sum + f.size; });
    // No question for at most 20 files whose sizes sum to no more than the threshold; e.g. 5 files
    // of 300 MiB make 1.5 GiB, over the 1 GiB default, so the user is asked. An unusable
    // TESSLY_CONFIRM_SIZE throws from here.
    if (files.size() <= kAlwaysAskAbove &&
        total <= confirm_threshold(std::getenv("TESSLY_CONFIRM_SIZE")))
        return true;
    const std::string what = fmt::format("{} files ({})", files.size(), format_size(total));
    // With no terminal on standard input there is no one to ask, so a large scan fails instead of
    // reading an answer from piped input.
    if (!::isatty(STDIN_FILENO))
        throw Error("refusing to scan " + what + " without confirmation; pass -y to override");
    // Flushed so the question is visible before getline blocks.
    notes << "about to scan " << what << ", proceed? [y/N] " << std::flush;
    std::string answer;
    // End of input without an answer counts as a refusal; only a stream in the bad state is an
    // error.
    if (!std::getline(std::cin, answer)) {
        if (std::cin.bad()) throw Error("cannot read the answer from standard input");
        return false;
    }
    // Surrounding whitespace is trimmed and only a bare y or Y accepts, so "yes" or an empty line
    // declines.
    const auto first = answer.find_first_not_of(" \t\r\n\v\f");
    const auto last = answer.find_last_not_of(" \t\r\n\v\f");
    const std::string trimmed =
        first == std::string::npos ? "" : answer.substr(first, last - first + 1);
    return trimmed == "y" || trimmed == "Y";
}

// "no matching entries; log coverage here: 2024-03-01 – now"
void no_match_note(const Cli& cli, std::ostream& notes) {
    // With named files no coverage is shown, since the dates of the directory's logs say nothing
    // about them.
    if (!cli.search.file.empty()) {
        notes << "no matching entries\n";
        return;
    }
    // The directory is listed again here: stamped files give the covered dates, and an unstamped
    // file counts as the active log.
    const auto files = discover_log_files(cli.dir);
    std::vector<std::string> stamps;
    bool active = false;
    for (const auto& f : files) {
        if (f.stamp)
            stamps.push_back(*f.stamp);
        else
            active = true;
    }
    // The span runs from the first to the last stamp in the order discover_log_files returns them,
    // each cut to ten characters; an active log makes the end read "now".
    if (!stamps.empty())
        notes << "no matching entries; log coverage here: " << stamps.front().substr(0, 10)
              << " \u2013 " << (active ? "now" : stamps.back().substr(0, 10)) << '\n';
    else if (active)
        notes << "no matching entries; log coverage here: active log only\n";
    else
        notes << "no matching entries\n";
}

// Names the text option whose filter kept entries out, for report_kept_out: a positional PATTERN
// counts as a fixed string like --fgrep, and a fixed string together with --grep gives
// "--fgrep/--grep".
std::string scope_label(const SearchArgs& s) {
    const bool fixed = s.filter.fgrep || s.pattern;
    if (!fixed) return "--grep";
    if (!s.filter.grep) return s.pattern ? "PATTERN" : "--fgrep";
    return "--fgrep/--grep";
}

// The needle of the prescan before the scan: with --call-id, the UUIDs the filter selects
// stand for -u.
std::optional<std::string> scan_needle(const SearchArgs& s, const EntryFilter& filter) {
    // Without --call-id, or when PATTERN or --fgrep already supplies a fixed string, the ordinary
    // prescan needle is used.
    if (s.filter.call_id.empty() || s.pattern || s.filter.fgrep) return prescan_needle(s);
    // Only a single selected UUID can serve as the needle; with several there is none and no
    // prescan is made.
    if (filter.uuid_values().size() == 1) return filter.uuid_values().front();
    return std::nullopt;
}

}  // namespace

// Parses TESSLY_CONFIRM_SIZE as an unsigned 64-bit byte count with an optional leading plus sign;
// invalid UTF-8, empty text, a non-digit or a value beyond 64 bits throws UsageError with the
// default status.
std::uint64_t confirm_threshold(const char* value) {
    if (!value) return kDefaultConfirmSize;
    const std::string_view text = value;
    // Invalid UTF-8 gets its own message, which does not quote the value.
    if (!core::is_valid_utf8(text)) {
        throw UsageError(
            {"tessly: TESSLY_CONFIRM_SIZE is set but unusable: environment variable "
             "was not valid unicode"});
    }
    core::NumberFault fault{};
    const auto n = core::parse_unsigned<std::uint64_t>(text, core::PlusSign::Allowed, &fault);
    if (!n) {
        throw UsageError({"tessly: TESSLY_CONFIRM_SIZE=" + std::string(text) +
                          " is not a byte count: " + std::string(number_fault_text(fault))});
    }
    return *n;
}

namespace {

// The seek of each file for --from; nothing without it, and nothing with --session, whose
// states need the calls from their start.
std::optional<TimeSeek> time_seek(const SearchArgs& s, const Bounds& bounds,
                                  std::uint64_t min_size) {
    if (!bounds.from || s.filter.session) return std::nullopt;
    TimeSeek seek;
    // The target is the --from key moved back by kTimeSeekMarginMinutes, so the seek lands a
    // little before the bound and the filter, built with the same bound, still decides the first
    // entry shown.
    seek.target_key =
        key_minus_minutes(bound_key(*bounds.from, BoundSide::Lower), kTimeSeekMarginMinutes);
    // An empty key leaves the files unseeked: they are read from their start.
    if (seek.target_key.empty()) return std::nullopt;
    seek.min_size = min_size;
    // Line numbers, stats and unclassified output depend on line counts, so the seek is asked to
    // count lines when any of them is on.
    seek.count_lines = s.filter.line_numbers || s.filter.stats || s.filter.unclassified;
    return seek;
}

}  // namespace

void search_command(const Cli& cli, OutputSink& out, std::ostream& notes,
                    std::uint64_t seek_min_size) {
    const SearchArgs& s = cli.search;
    // Both a positional PATTERN and --fgrep supply the fixed string, so giving both is refused
    // before any file is read.
    if (s.pattern && s.filter.fgrep)
        throw Error("provide either a positional PATTERN or --fgrep, not both");
    const Bounds bounds = date_bounds(s);
    // The filter gets the resolved bounds, so --today and --on filter the same way as
    // --from/--until.
    EntryFilter filter = EntryFilter::build(s.filter, bounds.from, bounds.until, notes);
    if (s.pattern)
        if (auto error = filter.set_fixed_pattern(*s.pattern)) throw Error(*error);

    std::vector<LogFile> files;
    if (!s.file.empty()) {
        // Named files skip date selection and the confirmation; their stamp stays empty and their
        // size 0.
        for (const auto& f : s.file) files.push_back({f, std::nullopt, 0});
    } else {
        // The prescan, the related-legs pass and the scan all read in this order.
        files =
            in_scan_order(select_by_date(discover_log_files(cli.dir), bounds.from, bounds.until));
        if (files.empty()) {
            notes << "no log files match the date range\n";
            return;
        }
        // -y skips the question; a declined question ends the command quietly, without an error.
        if (!s.yes && !confirmed(files, notes)) return;
    }

    if (!s.filter.call_id.empty()) {
        // The channels that carry the Call-ID, found in the files that hold it; their later
        // entries may lie in later files that do not.
        std::vector<LogFile> holding = files;
        // The Call-ID prescan runs only for two or more files and a single Call-ID that
        // worth_prescanning_call_id accepts; otherwise every file is searched for the channels.
        if (files.size() >= 2 && s.filter.call_id.size() == 1 &&
            worth_prescanning_call_id(s.filter.call_id.front()))
            holding = prescan(files, s.filter.call_id.front());
        const UuidSet channels = channels_with_call_ids(holding, s.filter.call_id);
        // No channel found and no -u given means nothing can match, so a note replaces the scan.
        if (channels.empty() && s.filter.uuid.empty()) {
            no_call_id_note(s.filter.call_id, notes);
            return;
        }
        if (auto error = filter.set_uuids(selected_uuids(s.filter.uuid, channels)))
            throw Error(*error);
        // Files before the first holding file are dropped; e.g. with files A, B, C and only B
        // holding the Call-ID, the scan reads B and C.
        if (!holding.empty())
            files.erase(files.begin(),
                        std::find_if(files.begin(), files.end(), [&](const LogFile& f) {
                            return f.path == holding.front().path;
                        }));
    }

    // The general prescan only narrows two or more files; a single file is scanned directly.
    if (files.size() >= 2)
        if (auto needle = scan_needle(s, filter); needle && worth_prescanning(*needle))
            files = prescan(files, *needle);
    // An empty list here means the prescan found the needle in no file.
    if (files.empty()) {
        no_match_note(cli, notes);
        return;
    }

    if (s.related) {
        // The legs are found with the filter widened for related legs, and their UUIDs then
        // replace the filter's UUID set.
        UuidSet related = discover_related(files, filter.widened_for_related());
        if (related.empty()) {
            no_match_note(cli, notes);
            return;
        }
        if (auto error = filter.set_uuids({related.begin(), related.end()})) throw Error(*error);
    }

    const std::optional<TimeSeek> seek = time_seek(s, bounds, seek_min_size);
    std::vector<ScanSource> sources;
    // Each file keeps its own seek start: files may be read on worker threads at once.
    std::vector<std::shared_ptr<std::vector<SeekStart>>> starts;
    const Origin origin = s.file.empty() ? Origin::Listed : Origin::Named;
    for (const auto& f : files) {
        // Each file gets its own copy of the seek with a fresh starts vector; the shared pointers
        // kept in `starts` let those starts be collected after the scan.
        if (seek) {
            TimeSeek own = *seek;
            own.starts = starts.emplace_back(std::make_shared<std::vector<SeekStart>>());
            sources.push_back(
                {f.path.string(), std::make_unique<TimeSeekLines>(f.path, own, origin)});
        } else
            sources.push_back({f.path.string(), lazy_lines(f.path, Reporting::Tell, origin)});
    }
    ContextWindow context;
    // -C sets both sides and overrides -A and -B.
    context.after = s.context ? *s.context : s.after_context;
    context.before = s.context ? *s.context : s.before_context;
    const PrintOptions options = print_options(cli, s.filter);
    const unsigned workers = read_ahead_workers(files.size());
    std::optional<RunTally> parallel;
    // The split scan is used only for one file with no time seek and no context; otherwise the
    // files go to per_file_scan.
    if (files.size() == 1 && !seek && context.empty()) {
        // One large plain file, read whole: its two halves at once.
        const std::filesystem::path& path = files.front().path;
        parallel = s.filter.stats ? split_stats_scan(path, filter, s.filter)
                                  : split_output_scan(path, out, filter, options, s.filter);
    } else {
        parallel = per_file_scan(out, sources, filter, options, s.filter, context, workers);
    }
    // When the parallel path gives no tally, the sources move into scan_query, which reads them
    // with the same workers and may write to notes.
    RunTally tally = parallel ? std::move(*parallel)
                              : scan_query(out, notes, std::move(sources), filter, options,
                                           s.filter, context, workers);
    // Seek starts recorded per file are appended to the tally only after every reader has
    // finished.
    for (const auto& file_starts : starts)
        tally.seek_starts.insert(tally.seek_starts.end(), file_starts->begin(), file_starts->end());
    // Zero matches add the coverage note before the kept-out report and the summary.
    if (tally.matched == 0) no_match_note(cli, notes);
    report_kept_out(filter, scope_label(s), s.related, tally.kept_out, notes);
    finish_summary(tally, s.filter, out, notes);
    // Failed inputs are signalled last, so everything readable is printed and summarised before
    // the command fails.
    if (tally.failed_inputs > 0) throw InputFailed{};
}

}  // namespace tessly::app
