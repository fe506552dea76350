#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/diagnostics.h"
#include "app/files/byte_input.h"
#include "app/files/invalid_utf8_report.h"
#include "app/files/long_line.h"
#include "app/query/entry_filter.h"
#include "app/query/run_tally.h"
#include "app/query/scan.h"

namespace tessly::app {

// Which files are scanned in two parts, and how their lines are read.
struct SplitLimits {
    // Plain files at least this large.
    std::uint64_t min_size = 64ull << 20;
    // Lines longer than this come in pieces, with a warning (kLongLine).
    std::size_t longest_line = kLongLine;
};

// One large plain file scanned in two parts at once. The file is cut at an entry start near
// its middle (core::find_split_point); each part is read by a scan of its own, the later one
// on a thread of its own, and what the two scans make adds up to what one scan over the file
// makes: the tallies add (line numbers of the later part counted on from the first part's),
// and the warnings come out in the order one scan writes them.
class TwoPartScan {
  public:
    // Nothing, with nothing read, when the file does not qualify (not a regular uncompressed
    // file of `limits.min_size` or more, one processor: TESSLY_THREADS=1) or no cut is found.
    static std::unique_ptr<TwoPartScan> open(const std::filesystem::path& path,
                                             const SplitLimits& limits);
    ~TwoPartScan();
    TwoPartScan(const TwoPartScan&) = delete;
    TwoPartScan& operator=(const TwoPartScan&) = delete;

    // Starts the later part's scan into `sink`, whose calls come on the new thread. Its entries
    // number their lines from 1; warnings number them from the file's start. `done` is called
    // on that thread once the scan has ended, however it ended. Everything passed must outlive
    // the end of the part (`finish`, `drop_later` or `read_later_again`).
    void start_later(ScanSink& sink, const EntryFilter& filter, const ScanSettings& settings,
                     std::function<void()> done = {});
    // Scans the first part into `sink` on this thread.
    RunTally scan_first(ScanSink& sink, const EntryFilter& filter, const ScanSettings& settings);

    // Waits for the later part's scan to end.
    void join();

    // On the later part's thread: the lines before the later part, counted once (line feeds
    // before the cut).
    std::uint64_t lines_before_later();
    // Whether the later part's thread numbered lines past the cut other than one scan does,
    // which numbers them on from the first part's `lines_read`: a line of the first part longer
    // than kLongLine was read as several.
    bool later_misnumbered(const RunTally& first) const;

    // Waits for the later part and adds its tally to `first`, the first part's, and writes its
    // warnings. When the first part ended at a read error, where one scan ends too, the later
    // part is dropped. Rethrows what the later part's scan threw.
    RunTally finish(RunTally first);
    // Waits for the later part and drops it: the first part is all one scan would have read.
    RunTally drop_later(RunTally first);
    // Waits for the later part, drops it, and scans it again into `sink` on this thread after
    // the first, numbering its lines on from the first part's: its warnings come where one
    // scan writes them whatever they are.
    RunTally read_later_again(RunTally first, ScanSink& sink, const EntryFilter& filter,
                              const ScanSettings& settings);

  private:
    TwoPartScan(const std::filesystem::path& path, int first, int later, int again,
                std::uint64_t cut, const SplitLimits& limits);

    static constexpr std::uint64_t kNotCounted = ~std::uint64_t{0};

    std::string name_;
    FdGuard first_fd_;
    FdGuard later_fd_;
    FdGuard again_fd_;      // the same file, to read the later part again here
    int later_reads_ = -1;  // the later part's descriptor while its scan reads it
    std::uint64_t cut_;
    SplitLimits limits_;
    std::shared_ptr<InvalidUtf8Report> report_;
    std::shared_ptr<InvalidUtf8Report> later_report_;
    // What the later part's thread made; read once it has ended.
    RunTally later_;
    std::vector<DeferredDiagnostic> later_logged_;
    std::exception_ptr later_error_;
    std::atomic<std::uint64_t> later_lines_before_{kNotCounted};
    std::jthread worker_;
};

}  // namespace tessly::app
