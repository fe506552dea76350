#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/cli.h"
#include "app/output/output_sink.h"
#include "app/output/print_options.h"
#include "app/query/scan_sink.h"

namespace tessly::app {

// Where the scans of two stretches of input meet (two parts of a file, two files), each scan
// starting afresh: one scan over both tells a file change only when the last match shown came
// from another file, and a date change only when it was of another day.
class Seam {
  public:
    // Whether one scan tells these changes.
    bool file_changed(std::string_view name) { return told(last_file_, name); }
    bool date_changed(std::string_view date) { return told(last_date_, date); }

  private:
    static bool told(std::optional<std::string>& last, std::string_view now) {
        if (last == now) return false;
        last.emplace(now);
        return true;
    }

    std::optional<std::string> last_file_;
    std::optional<std::string> last_date_;
};

// The real printer behind a seam, for a scan on the scan's thread: file and date changes
// settled by the seam, line numbers counted on past `lines_before` (entries are copied to
// renumber them), the end left to the caller (it ends the last stretch only), and a closed
// output remembered.
class SeamSink final : public ScanSink {
  public:
    SeamSink(ScanSink& out, Seam& seam, std::uint64_t lines_before = 0)
        : out_(out), seam_(seam), lines_before_(lines_before) {}

    SinkNeeds needs() const override { return out_.needs(); }
    void matched(const core::LogEntry& entry, const core::SessionView* view) override;
    void file_changed(std::string_view name, std::uint64_t first_line) override;
    void date_changed(std::string_view date) override;

    bool closed() const { return closed_; }

  private:
    template <typename F>
    void guard(F&& tell);

    ScanSink& out_;
    Seam& seam_;
    std::uint64_t lines_before_;
    core::LogEntry renumbered_;
    bool closed_ = false;
};

// A file or date change in held output.
struct HeldHeader {
    enum class Kind : std::uint8_t { File, Date };
    Kind kind;
    std::string key;  // the file's name, or the date
    std::size_t start, end;
};

// The sink of a scan on a worker thread whose matches are shown after what comes before it:
// shows them in memory with a printer of its own and hands the text over in batches, the file
// and date changes marked so that the scan's thread can settle them at the seam (`write_held`).
// Its scan waits while more than `bound` bytes are held (twice that is the most in memory: what
// is held and what the scan's thread is writing); `cancel` makes it stop, as a closed output
// stops a scan. Only matches: no context, sessions or every entry seen.
class HeldOutput final : public ScanSink {
  public:
    static constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

    // `lines_before` counts the lines before the stretch scanned, which line numbers count on
    // past; it is asked before anything is shown, when lines are numbered (--line-numbers,
    // JSON).
    HeldOutput(const PrintOptions& options, const FilterArgs& args,
               std::function<std::uint64_t()> lines_before, std::size_t bound);

    SinkNeeds needs() const override { return printer_->needs(); }
    void matched(const core::LogEntry& entry, const core::SessionView* view) override;
    void file_changed(std::string_view name, std::uint64_t first_line) override;
    void date_changed(std::string_view date) override;

    // On the scan's thread once its scan has ended, however: hands over the rest.
    void close();
    void cancel();
    // What was handed over since the last take, into the empty `text` and `headers`, waiting
    // for it; false once the scan has ended and all was taken.
    bool take(std::string& text, std::vector<HeldHeader>& headers);

  private:
    void first_event();
    template <typename F>
    void header(HeldHeader::Kind kind, std::string_view key, F&& show);
    void hand_over(bool stop);

    // The worker's own.
    OutputSink memory_ = OutputSink::in_memory();
    std::unique_ptr<ScanSink> printer_;
    std::function<std::uint64_t()> lines_before_;
    std::optional<std::uint64_t> lines_before_count_;
    std::vector<HeldHeader> pending_;  // in `memory_`
    const std::size_t bound_;

    // Shared.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string text_;
    std::vector<HeldHeader> headers_;  // in `text_`
    bool closed_ = false;
    bool cancelled_ = false;
    bool taker_waits_ = false;
    bool teller_waits_ = false;
};

enum class HeldWritten { All, Closed, Refused };

// Writes what `held` shows to `out` as it comes, settling its changes at `seam`, until its scan
// has ended. `accept`, asked once before the first byte, may refuse it all. Closed when the
// output was closed.
HeldWritten write_held(HeldOutput& held, OutputSink& out, Seam& seam,
                       const std::function<bool()>& accept = {});

// Tells `printer` the scan has ended, as a scan does when it read all its input; a closed
// output is let be, as a scan lets it be.
void end_output(ScanSink& printer);

// Cancels a held output on the way out, so that its scan, waiting for room, ends and its thread
// can be joined.
struct CancelOnExit {
    HeldOutput& held;
    ~CancelOnExit() { held.cancel(); }
};

}  // namespace tessly::app
