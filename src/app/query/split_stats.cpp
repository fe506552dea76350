#include "app/query/split_stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/diagnostics.h"
#include "app/files/byte_input.h"
#include "app/files/byte_reader.h"
#include "app/files/compression.h"
#include "app/files/file_lines.h"
#include "app/files/read_ahead.h"
#include "app/files/time_seek.h"
#include "app/output/stats_tally.h"
#include "app/query/scan.h"
#include "core/entry/split_point.h"

namespace tessly::app {

namespace {

// Bytes around the middle of the file looked through for a place to cut.
constexpr std::size_t kCutWindow = 1 << 20;

// Where to cut the plain file `fd` of `size` bytes, or nothing.
std::optional<std::uint64_t> cut_offset(int fd, std::uint64_t size) {
    const std::uint64_t middle = size / 2;
    std::string window(static_cast<std::size_t>(std::min<std::uint64_t>(kCutWindow, size - middle)),
                       '\0');
    const std::ptrdiff_t got = pread_full(fd, window.data(), window.size(), middle);
    window.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto at = core::find_split_point(window);
    if (!at) return std::nullopt;
    return middle + *at;
}

// A second descriptor of the same file as `fd`, at `offset`; -1 when the path no longer names
// that file or it cannot be opened.
int reopen_at(const std::filesystem::path& path, const struct stat& same, std::uint64_t offset) {
    std::string error;
    FdGuard fd{open_file(path, error)};
    struct stat st {};
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || st.st_dev != same.st_dev ||
        st.st_ino != same.st_ino || ::lseek(fd.fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return -1;
    return fd.release();
}

// The lines of `length` bytes (all to the end without) of the file `fd` from `start`, where
// `fd` is positioned.
std::unique_ptr<FileLines> part_lines(int fd, const std::string& name, std::uint64_t start,
                                      std::optional<std::uint64_t> length,
                                      const SplitStatsLimits& limits) {
    return std::make_unique<FileLines>(
        std::make_unique<ByteReader>(std::make_unique<FdInput>(fd, true, start, length),
                                     ByteReader::kDefaultBuffer, limits.longest_line),
        name);
}

RunTally tally_part(std::unique_ptr<FileLines> lines, const std::string& name,
                    const EntryFilter& filter, const ScanSettings& settings) {
    StatsTally stats;
    std::vector<ScanSource> sources;
    sources.push_back({name, std::move(lines)});
    RunTally tally = scan(stats, std::move(sources), filter, settings);
    tally.field_spans = stats.field_spans();
    return tally;
}

// Adds the tally of the part after `lines_before` lines to `into`.
void add(RunTally& into, RunTally part, std::uint64_t lines_before) {
    into.seen += part.seen;
    into.matched += part.matched;
    for (std::size_t i = 0; i < into.kept_out.by_reason.size(); ++i)
        into.kept_out.by_reason[i] += part.kept_out.by_reason[i];
    FieldSpanTally& spans = into.field_spans;
    spans.entries_with_spans += part.field_spans.entries_with_spans;
    spans.in_messages += part.field_spans.in_messages;
    spans.in_attached += part.field_spans.in_attached;
    for (const auto& [name, count] : part.field_spans.by_name) spans.by_name[name] += count;
    into.lines_read += part.lines_read;
    into.orphan_lines += part.orphan_lines;
    into.session_count += part.session_count;
    into.failed_inputs += part.failed_inputs;
    into.context_shortened = into.context_shortened || part.context_shortened;
    for (auto& line : part.unclassified_lines) {
        line.line_number += lines_before;
        into.unclassified_lines.push_back(std::move(line));
    }
}

}  // namespace

std::optional<RunTally> split_stats_scan(const std::filesystem::path& path,
                                         const EntryFilter& filter, const FilterArgs& args,
                                         const SplitStatsLimits& limits) {
    if (args.session || read_ahead_workers(2) == 0) return std::nullopt;
    std::string error;
    FdGuard first{open_file(path, error)};
    struct stat st {};
    if (first.fd < 0 || ::fstat(first.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < limits.min_size || compression_named(path) ||
        compression_at(first.fd) != Compression::None)
        return std::nullopt;
    const auto cut = cut_offset(first.fd, static_cast<std::uint64_t>(st.st_size));
    if (!cut) return std::nullopt;
    FdGuard second{reopen_at(path, st, *cut)};
    FdGuard again{second.fd < 0 ? -1 : ::dup(second.fd)};  // to read the later part here
    if (second.fd < 0 || again.fd < 0) return std::nullopt;

    ScanSettings settings;
    settings.unclassified = args.unclassified;
    settings.skip_unmatchable = true;
    const std::string name = path.string();
    auto report = std::make_shared<InvalidUtf8Report>(name);
    auto later_report = std::make_shared<InvalidUtf8Report>(name);
    later_report->keep_notes();

    // The later part, with whatever it logs held back.
    RunTally later;
    std::vector<DeferredDiagnostic> later_logged;
    std::exception_ptr later_error;
    const int later_fd = second.fd;
    std::jthread worker([&, fd = second.release()] {
        const DeferDiagnostics defer(later_logged);
        try {
            std::unique_ptr<FileLines> lines = part_lines(fd, name, *cut, std::nullopt, limits);
            lines->share_report(later_report, false);
            lines->start_after_lines(
                [later_fd, end = *cut] { return count_line_feeds(later_fd, end).value_or(0); });
            later = tally_part(std::move(lines), name, filter, settings);
        } catch (...) {
            later_error = std::current_exception();
        }
    });

    ::lseek(first.fd, 0, SEEK_SET);
    std::unique_ptr<FileLines> lines = part_lines(first.release(), name, 0, *cut, limits);
    lines->share_report(report, false);
    RunTally tally = tally_part(std::move(lines), name, filter, settings);
    worker.join();
    const std::uint64_t lines_before = tally.lines_read;
    if (tally.failed_inputs > 0) {
        // The one scan ends at the read error too.
        report->finish();
        return tally;
    }
    if (later_error || !later_logged.empty()) {
        ::lseek(again.fd, static_cast<off_t>(*cut), SEEK_SET);
        std::unique_ptr<FileLines> rest =
            part_lines(again.release(), name, *cut, std::nullopt, limits);
        rest->share_report(report, true);
        rest->start_after_lines([lines_before] { return lines_before; });
        add(tally, tally_part(std::move(rest), name, filter, settings), lines_before);
        return tally;
    }
    report->take_kept(*later_report);
    report->finish();
    add(tally, std::move(later), lines_before);
    return tally;
}

}  // namespace tessly::app
