#include "app/query/per_file_scan.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/diagnostics.h"
#include "app/output/stats_tally.h"
#include "app/query/held_output.h"

namespace tessly::app {

namespace {

constexpr std::size_t kHeldBytes = std::size_t{8} << 20;

// One file of the scan, and what a worker made of it: its matches shown in held output, or,
// with --stats, tallied.
struct FileJob {
    std::string name;
    ScanSource source;  // the scanner's
    std::unique_ptr<HeldOutput> held;
    std::unique_ptr<StatsTally> stats;
    RunTally tally;
    std::vector<DeferredDiagnostic> logged;
    std::exception_ptr error;
};

// Who scans which file. The scan's thread takes the next file no worker took; workers take
// files ahead of it, at most `workers` ahead, and leave it the first file after one it is
// writing out of held output, so that while it writes and scans, the workers scan too.
class Claims {
  public:
    Claims(std::size_t files, unsigned workers)
        : files_(files), workers_(workers), done_(files, false) {}

    // The scan's thread is at file `i`: whether it scans it itself.
    bool scan_here(std::size_t i) {
        const std::lock_guard lock(mutex_);
        at_ = i;
        const bool here = next_ == i;
        if (here) ++next_;
        writing_held_ = !here;
        changed_.notify_all();
        return here;
    }
    // A worker's next file; nothing once none is left or the scan stops.
    std::optional<std::size_t> next_for_worker() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return stopped_ || next_ >= files_ ||
                   (next_ <= at_ + workers_ && !(writing_held_ && next_ == at_ + 1));
        });
        if (stopped_ || next_ >= files_) return std::nullopt;
        return next_++;
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    // A worker is done with file `i`, and waiting for that.
    void finished(std::size_t i) {
        const std::lock_guard lock(mutex_);
        done_[i] = true;
        changed_.notify_all();
    }
    void wait_finished(std::size_t i) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return static_cast<bool>(done_[i]); });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const std::size_t files_;
    const unsigned workers_;
    std::size_t next_ = 0;  // the first file nobody took
    std::size_t at_ = 0;    // the file the scan's thread is at
    bool writing_held_ = false;
    bool stopped_ = false;
    std::vector<char> done_;  // by file
};

// Adds the tally of the file `name`, whose unclassified lines are its own, to the scan's.
void add_file(RunTally& into, RunTally file, const std::string& name) {
    for (UnclassifiedAt& at : file.unclassified_lines) at.file = name;
    add_tally(into, std::move(file), 0);
}

// Stops the workers and lets go of every held output on the way out, so that the threads can
// be joined whatever happened.
struct StopOnExit {
    Claims& claims;
    std::vector<FileJob>& jobs;
    ~StopOnExit() {
        claims.stop();
        for (FileJob& job : jobs)
            if (job.held) job.held->cancel();
    }
};

}  // namespace

std::optional<RunTally> per_file_scan(OutputSink& out, std::vector<ScanSource>& sources,
                                      const EntryFilter& filter, const PrintOptions& options,
                                      const FilterArgs& args, ContextWindow context,
                                      unsigned workers) {
    if (workers == 0 || sources.size() < 2 || !context.empty() || args.session || args.calls)
        return std::nullopt;
    const std::unique_ptr<ScanSink> printer =
        args.stats ? nullptr : query_printer(out, options, args);
    if (printer && (printer->needs().every_entry || printer->needs().sessions)) return std::nullopt;

    ScanSettings settings;
    settings.unclassified = args.unclassified;
    settings.skip_unmatchable = true;  // only the matches are shown or tallied
    std::vector<FileJob> jobs(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        jobs[i].name = sources[i].name;
        jobs[i].source = std::move(sources[i]);
        if (args.stats) {
            jobs[i].stats = std::make_unique<StatsTally>();
            continue;
        }
        // Each file numbers its own lines from 1. A file's turn comes soon after a worker
        // took it: little is held.
        jobs[i].held = std::make_unique<HeldOutput>(
            options, args, [] { return std::uint64_t{0}; }, kHeldBytes);
    }
    sources.clear();
    Claims claims(jobs.size(), workers);

    bool here = claims.scan_here(0);  // the first file is this thread's
    std::vector<std::jthread> threads;
    const StopOnExit stop_on_exit{claims, jobs};  // runs before the threads are joined
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            while (const auto i = claims.next_for_worker()) {
                FileJob& job = jobs[*i];
                {
                    const DeferDiagnostics defer(job.logged);
                    try {
                        ScanSink& sink = job.held ? static_cast<ScanSink&>(*job.held) : *job.stats;
                        job.tally = scan_one(sink, std::move(job.source), filter, settings);
                    } catch (...) {
                        job.error = std::current_exception();
                    }
                }
                if (job.held) job.held->close();
                claims.finished(*i);
            }
        });
    }

    RunTally tally;
    Seam seam;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        FileJob& job = jobs[i];
        if (i > 0) here = claims.scan_here(i);
        if (here && job.stats) {
            add_file(tally, scan_one(*job.stats, std::move(job.source), filter, settings),
                     job.name);
            tally.field_spans.add(job.stats->field_spans());
            continue;
        }
        if (here) {
            job.held.reset();
            SeamSink shown(*printer, seam);
            add_file(tally, scan_one(shown, std::move(job.source), filter, settings), job.name);
            if (shown.closed()) return tally;
            continue;
        }
        // A closed output leaves the worker to stop on its own.
        if (job.held && write_held(*job.held, out, seam) == HeldWritten::Closed) return tally;
        claims.wait_finished(i);
        job.held.reset();
        for (const DeferredDiagnostic& d : job.logged) write_deferred(d);
        if (job.error) std::rethrow_exception(job.error);
        add_file(tally, std::move(job.tally), job.name);
        if (job.stats) tally.field_spans.add(job.stats->field_spans());
    }
    if (printer) end_output(*printer);
    return tally;
}

}  // namespace tessly::app
