#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/diagnostics.h"
#include "app/files/log_source.h"
#include "core/raw_offsets.h"

namespace tessly::app {

// The worker threads a scan of `files` inputs reads ahead with: one fewer than the
// processors (the scan's own thread is busy too), at most one per file, none for a single
// input. TESSLY_THREADS sets the processors to count on; 1 reads everything on the scan's
// thread.
unsigned read_ahead_workers(std::size_t files);

// Lines of one input read ahead, in a block that owns them.
struct LineBlock {
    std::string text;                    // the lines, each ended by a line feed
    std::size_t lines = 0;               // how many
    std::vector<std::uint64_t> skipped;  // per line, when any line has lines passed over
    // The U+FFFD replacements of the lines that had any (Pulled::widenings), in line order:
    // each such line, and its run in `widenings`.
    struct Widened {
        std::size_t line = 0, first = 0, count = 0;
    };
    std::vector<Widened> widened;
    std::vector<core::Widening> widenings;
    // What reading logged, each with the number of lines of the block read before it.
    std::vector<std::pair<std::size_t, DeferredDiagnostic>> diagnostics;
    // Where runs of lines handed out at once must stop (ascending): before a line that must
    // be pulled alone (one with replacements or lines passed over before it, `alone`), and
    // before the line a diagnostic concerns. As line index and byte offset in `text`.
    struct Stop {
        std::size_t line = 0, byte = 0;
        bool alone = false;
    };
    std::vector<Stop> stops;
    bool last = false;         // the input ends after these lines
    bool failed = false;       // ... because it failed (LineSource::failed)
    std::exception_ptr error;  // thrown by the input after these lines

    std::size_t size() const { return lines; }
};

// Reads the inputs of a scan on worker threads, each input ahead of its turn, while the scan's
// thread takes their lines in order through `inputs()`: decompressing, splitting lines and
// checking UTF-8 of the next files overlaps with parsing the current one. What the scan sees is
// what the inputs themselves hand out: the same lines, skipped counts, failures, and the
// diagnostics of each input written when the scan reaches the lines they concern. Runs of
// lines (LineSource::buffered_lines) are passed through both ways: a worker copies whole runs,
// and the scan's thread is offered the lines of a block as runs. An input no worker has begun
// when the scan's thread reaches it is read by that thread directly.
//
// Memory stays bounded: each input holds at most a few blocks, and the inputs beyond the one
// being taken together at most a few more. Inputs must not be followers (they never idle).
// The reader must outlive the sources `inputs()` hands out; destroying it stops the workers.
class ReadAhead {
  public:
    ReadAhead(std::vector<std::unique_ptr<LogSource>> inputs, unsigned workers);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // One source per input, in order, to be pulled on one thread, each after the one before
    // it ended.
    std::vector<std::unique_ptr<LogSource>> inputs();

    // Lines gathered into one block before it is handed over (more for a longer line).
    static constexpr std::size_t kBlockBytes = 256 * 1024;
    // Blocks waiting per input, and in all inputs but the one being taken.
    static constexpr std::size_t kBlocksPerInput = 4;
    static constexpr std::size_t kBlocksAhead = 8;

  private:
    class Taker;
    struct Input {
        std::unique_ptr<LogSource> source;
        std::deque<LineBlock> blocks;
    };

    void work();
    void read(std::size_t index);
    // Input `index` for the scan's thread to read itself, when no worker has begun it; else
    // null.
    std::unique_ptr<LogSource> claim(std::size_t index);
    // Queues a block of input `index`; false when the reader is stopping.
    bool hand_over(std::size_t index, LineBlock block);
    // The next block of input `index`; `used`, the block taken before, is kept for reuse.
    LineBlock take(std::size_t index, LineBlock used);
    // A block to fill, its buffers reused from one taken before when there is one.
    LineBlock fresh_block();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Input> inputs_;
    std::size_t next_ = 0;    // the next input for a worker to read
    std::size_t taking_ = 0;  // the input the scan's thread takes from
    std::size_t queued_ = 0;  // blocks waiting in all inputs
    // Blocks taken, kept with their capacity: a new allocation of a block's size costs a
    // mapping and its page faults each time.
    std::vector<LineBlock> spare_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace tessly::app
