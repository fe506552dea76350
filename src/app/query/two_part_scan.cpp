/*
 * Splits one large regular uncompressed file at an entry start near its middle. It reads the part
 * before the cut on the caller's thread and the part after it on a worker. open holds three
 * descriptors: the first part from 0 to the cut, the later part from the cut, and a dup kept to
 * read the later part again. The worker's results (later_, later_logged_, later_error_) are read
 * only after join. later_lines_before_ is counted lazily and shared through an atomic. Calls go
 * open, start_later, scan_first, then one of finish, drop_later or read_later_again, each of which
 * joins first.
 */
#include "app/query/two_part_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/error.h"
#include "app/files/byte_reader.h"
#include "app/files/compression.h"
#include "app/files/file_lines.h"
#include "app/files/read_ahead.h"
#include "app/files/time_seek.h"
#include "core/entry/split_point.h"

namespace tessly::app {

namespace {

// Bytes around the middle of the file looked through for a place to cut.
constexpr std::size_t kCutWindow = 1 << 20;

// Where to cut the plain file `fd` of `size` bytes, or nothing.
std::optional<std::uint64_t> cut_offset(int fd, std::uint64_t size) {
    const std::uint64_t middle = size / 2;
    // The window starts at the middle and runs at most kCutWindow bytes, less near the end: a 100
    // MiB file gives a 1 MiB window from 50 MiB.
    std::string window(static_cast<std::size_t>(std::min<std::uint64_t>(kCutWindow, size - middle)),
                       '\0');
    const std::ptrdiff_t got = pread_full(fd, window.data(), window.size(), middle);
    // A failed read (negative `got`) leaves an empty window rather than a negative size.
    window.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const auto at = core::find_split_point(window);
    if (!at) return std::nullopt;
    // The split point is relative to the window, so the middle is added back to make a file
    // offset.
    return middle + *at;
}

// A second descriptor of the same file as `fd`, at `offset`; -1 when the path no longer names
// that file or it cannot be opened.
int reopen_at(const std::filesystem::path& path, const struct stat& same, std::uint64_t offset) {
    std::string error;
    FdGuard fd{open_file(path, error)};
    struct stat st {};
    // Matching device and inode makes sure the second open reached the same file the first
    // descriptor holds.
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || st.st_dev != same.st_dev ||
        st.st_ino != same.st_ino || ::lseek(fd.fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return -1;
    return fd.release();
}

// The lines of `length` bytes (all to the end without) of the file `fd` from `start`, where
// `fd` is positioned; the descriptor is theirs.
std::unique_ptr<FileLines> part_lines(int fd, const std::string& name, std::uint64_t start,
                                      std::optional<std::uint64_t> length,
                                      const SplitLimits& limits) {
    return std::make_unique<FileLines>(
        std::make_unique<ByteReader>(std::make_unique<FdInput>(fd, true, start, length),
                                     ByteReader::kDefaultBuffer, limits.longest_line),
        name);
}

}  // namespace

std::unique_ptr<TwoPartScan> TwoPartScan::open(const std::filesystem::path& path,
                                               const SplitLimits& limits) {
    // Zero workers means no second thread to run the later part on.
    if (read_ahead_workers(2) == 0) return nullptr;
    std::string error;
    FdGuard first{open_file(path, error)};
    struct stat st {};
    if (first.fd < 0 || ::fstat(first.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < limits.min_size || compression_named(path) ||
        compression_at(first.fd) != Compression::None)
        return nullptr;
    const auto cut = cut_offset(first.fd, static_cast<std::uint64_t>(st.st_size));
    if (!cut) return nullptr;
    FdGuard later{reopen_at(path, st, *cut)};
    // A dup shares its file offset with `later`, which the worker's reading moves, so
    // read_later_again seeks to the cut again before reading.
    FdGuard again{later.fd < 0 ? -1 : ::dup(later.fd)};
    // Rewound so the first part reads from byte 0 whatever the checks above read.
    if (later.fd < 0 || again.fd < 0 || ::lseek(first.fd, 0, SEEK_SET) < 0) return nullptr;
    return std::unique_ptr<TwoPartScan>(
        new TwoPartScan(path, first.release(), later.release(), again.release(), *cut, limits));
}

TwoPartScan::TwoPartScan(const std::filesystem::path& path, int first, int later, int again,
                         std::uint64_t cut, const SplitLimits& limits)
    : name_(path.string()),
      first_fd_(first),
      later_fd_(later),
      again_fd_(again),
      cut_(cut),
      limits_(limits),
      report_(std::make_shared<InvalidUtf8Report>(name_)),
      later_report_(std::make_shared<InvalidUtf8Report>(name_)) {
    later_report_->keep_notes();
}

TwoPartScan::~TwoPartScan() = default;  // the worker, declared last, is joined first

void TwoPartScan::start_later(ScanSink& sink, const EntryFilter& filter,
                              const ScanSettings& settings, std::function<void()> done) {
    worker_ = std::jthread([this, &sink, &filter, &settings, done = std::move(done)] {
        {
            // Diagnostics logged on the worker are held in later_logged_ while `defer` lives; the
            // block ends it before `done` runs.
            const DeferDiagnostics defer(later_logged_);
            try {
                // Published for lines_before_later; the part's FileLines owns the descriptor from
                // here.
                later_reads_ = later_fd_.release();
                std::unique_ptr<FileLines> lines =
                    part_lines(later_reads_, name_, cut_, std::nullopt, limits_);
                lines->share_report(later_report_, false);
                lines->start_after_lines([this] { return lines_before_later(); });
                later_ = scan_one(sink, {name_, std::move(lines)}, filter, settings);
            } catch (...) {
                // Stored and rethrown by finish on the caller's thread.
                later_error_ = std::current_exception();
            }
        }
        // Runs however the scan ended, so anything waiting on this thread's output is released.
        if (done) done();
    });
}

RunTally TwoPartScan::scan_first(ScanSink& sink, const EntryFilter& filter,
                                 const ScanSettings& settings) {
    // The first part stops after `cut_` bytes, just before the later part's first entry.
    std::unique_ptr<FileLines> lines = part_lines(first_fd_.release(), name_, 0, cut_, limits_);
    lines->share_report(report_, false);
    return scan_one(sink, {name_, std::move(lines)}, filter, settings);
}

std::uint64_t TwoPartScan::lines_before_later() {
    std::uint64_t lines = later_lines_before_.load();
    if (lines == kNotCounted) {
        // Read with pread, so the part's own reading does not move.
        lines = count_line_feeds(later_reads_, cut_).value_or(0);
        later_lines_before_.store(lines);
    }
    return lines;
}

bool TwoPartScan::later_misnumbered(const RunTally& first) const {
    const std::uint64_t lines = later_lines_before_.load();
    // Unset means the worker never asked, so no line was numbered from it. If the first part read
    // 1000 lines but only 998 line feeds lie before the cut, a long line came in pieces and the
    // later numbers are off.
    return lines != kNotCounted && lines != first.lines_read;
}

void TwoPartScan::join() {
    if (worker_.joinable()) worker_.join();
}

RunTally TwoPartScan::finish(RunTally first) {
    if (first.failed_inputs > 0) return drop_later(std::move(first));
    join();
    if (later_error_) std::rethrow_exception(later_error_);
    const std::uint64_t lines_before = first.lines_read;
    // The later part's kept reports and deferred diagnostics follow the first part's, counted on
    // from lines_before.
    report_->take_kept(*later_report_, later_logged_, lines_before);
    report_->finish();
    add_tally(first, std::move(later_), lines_before);
    return first;
}

RunTally TwoPartScan::drop_later(RunTally first) {
    // Joined even when dropping, because the worker still uses the sink, filter and settings the
    // caller passed.
    join();
    report_->finish();
    return first;
}

RunTally TwoPartScan::read_later_again(RunTally first, ScanSink& sink, const EntryFilter& filter,
                                       const ScanSettings& settings) {
    join();
    const std::uint64_t lines_before = first.lines_read;
    // again_fd_ shares its offset with the worker's descriptor, which has moved past the cut.
    if (::lseek(again_fd_.fd, static_cast<off_t>(cut_), SEEK_SET) < 0)
        throw Error(name_ + ": " + std::strerror(errno));
    std::unique_ptr<FileLines> lines =
        part_lines(again_fd_.release(), name_, cut_, std::nullopt, limits_);
    lines->share_report(report_, true);
    // Numbers the lines on from the first part's count, as one scan does, whatever line feeds lie
    // before the cut.
    lines->start_after_lines([lines_before] { return lines_before; });
    add_tally(first, scan_one(sink, {name_, std::move(lines)}, filter, settings), lines_before);
    return first;
}

}  // namespace tessly::app
