#include "app/files/read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "app/error.h"
#include "core/text/byte_count.h"
#include "core/text/unsigned_number.h"

namespace tessly::app {

namespace {

unsigned processors() {
    if (const char* value = std::getenv("TESSLY_THREADS")) {
        const auto n = core::parse_unsigned<unsigned>(value, core::PlusSign::Allowed);
        if (!n || *n == 0)
            throw UsageError({"tessly: TESSLY_THREADS=" + std::string(value) +
                              " is not a number of threads (1 or more)"});
        return std::min(*n, 64u);
    }
    return std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
}

}  // namespace

unsigned read_ahead_workers(std::size_t files) {
    if (files < 2) return 0;
    return static_cast<unsigned>(std::min<std::size_t>(processors() - 1, files));
}

// The scan's side of one input: hands out the lines of its blocks as they come, or reads the
// input itself when no worker took it.
class ReadAhead::Taker final : public LogSource {
  public:
    Taker(ReadAhead& reader, std::size_t index) : reader_(reader), index_(index) {}

    Pulled pull() override {
        if (direct()) return direct_->pull();
        while (at_ == block_.text.size()) {
            write_diagnostics(next_);
            if (block_.last) {
                if (block_.error) std::rethrow_exception(std::exchange(block_.error, nullptr));
                failed_ = block_.failed;
                return Pulled::end();
            }
            next_block();
        }
        write_diagnostics(next_);
        const char* begin = block_.text.data() + at_;
        const auto* lf =
            static_cast<const char*>(std::memchr(begin, '\n', block_.text.size() - at_));
        const std::size_t length = static_cast<std::size_t>(lf - begin);
        Pulled pulled = Pulled::of(std::string_view(begin, length));
        if (!block_.skipped.empty()) pulled.skipped = block_.skipped[next_];
        if (widened_ < block_.widened.size() && block_.widened[widened_].line == next_) {
            const LineBlock::Widened& w = block_.widened[widened_++];
            pulled.widenings = std::span(block_.widenings).subspan(w.first, w.count);
        }
        advance(length + 1, 1);
        return pulled;
    }

    core::LineRun buffered_lines() override {
        if (direct()) return direct_->buffered_lines();
        if (at_ == block_.text.size()) return {};
        write_diagnostics(next_);
        // Up to the next line that must be pulled alone or that a diagnostic is due before.
        while (stop_ < block_.stops.size() && block_.stops[stop_].line < next_) ++stop_;
        std::size_t end = block_.text.size();
        for (std::size_t i = stop_; i < block_.stops.size(); ++i) {
            const LineBlock::Stop& stop = block_.stops[i];
            if (stop.line > next_ || stop.alone) {
                end = stop.byte;
                break;
            }
        }
        return {std::string_view(block_.text).substr(at_, end - at_), offset_};
    }

    void pass_lines(std::size_t bytes, std::uint64_t lines) override {
        if (direct_) return direct_->pass_lines(bytes, lines);
        advance(bytes, static_cast<std::size_t>(lines));
    }

    bool failed() const override { return direct_ ? direct_->failed() : failed_; }

  private:
    // Whether the input is read directly; asked once, when the scan first reaches it.
    bool direct() {
        if (!asked_) {
            asked_ = true;
            direct_ = reader_.claim(index_);
        }
        return direct_ != nullptr;
    }

    void next_block() {
        block_ = reader_.take(index_, std::move(block_));
        at_ = 0;
        next_ = 0;
        written_ = 0;
        widened_ = 0;
        stop_ = 0;
    }

    void advance(std::size_t bytes, std::size_t lines) {
        at_ += bytes;
        offset_ += bytes;
        next_ += lines;
    }

    // The diagnostics logged before line `line` of the block was read.
    void write_diagnostics(std::size_t line) {
        for (; written_ < block_.diagnostics.size() && block_.diagnostics[written_].first <= line;
             ++written_)
            write_deferred(block_.diagnostics[written_].second);
    }

    ReadAhead& reader_;
    std::size_t index_;
    bool asked_ = false;
    std::unique_ptr<LogSource> direct_;
    LineBlock block_;
    std::size_t at_ = 0;        // the byte of the block's text handed out next
    std::size_t next_ = 0;      // the line of the block handed out next
    std::uint64_t offset_ = 0;  // bytes of the input handed out before `at_`
    std::size_t written_ = 0;   // diagnostics of the block written
    std::size_t widened_ = 0;   // lines with widenings handed out
    std::size_t stop_ = 0;      // stops of the block passed
    bool failed_ = false;
};

ReadAhead::ReadAhead(std::vector<std::unique_ptr<LogSource>> inputs, unsigned workers) {
    for (auto& source : inputs) inputs_.push_back({std::move(source), {}});
    workers = std::min<std::size_t>(std::max(workers, 1u), inputs_.size());
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto& worker : workers_) worker.join();
}

std::vector<std::unique_ptr<LogSource>> ReadAhead::inputs() {
    std::vector<std::unique_ptr<LogSource>> takers;
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        takers.push_back(std::make_unique<Taker>(*this, i));
    return takers;
}

void ReadAhead::work() {
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || next_ == inputs_.size()) return;
            index = next_++;
        }
        read(index);
    }
}

namespace {

// Adds the diagnostics logged so far, to be written before the block's next line.
void attach_logged(LineBlock& block, std::vector<DeferredDiagnostic>& logged) {
    if (logged.empty()) return;
    block.stops.push_back({block.lines, block.text.size(), false});
    for (auto& d : logged) block.diagnostics.emplace_back(block.lines, std::move(d));
    logged.clear();
}

// Copies whole lines of `run`, up to about what the block has room for (one line at least),
// into the block; their number, to pass them in the input.
std::size_t copy_run(LineBlock& block, std::string_view run, bool any_skipped) {
    const std::size_t room =
        std::max(ReadAhead::kBlockBytes - std::min(ReadAhead::kBlockBytes, block.text.size()),
                 std::size_t{1});
    std::size_t take = run.size();
    if (take > room) {
        const std::size_t lf = run.substr(0, room).rfind('\n');
        take = lf != std::string_view::npos ? lf + 1 : run.find('\n') + 1;
    }
    const std::string_view lines = run.substr(0, take);
    const auto count = static_cast<std::size_t>(core::count_byte(lines, '\n'));
    block.text.append(lines);
    block.lines += count;
    if (any_skipped) block.skipped.insert(block.skipped.end(), count, 0);
    return count;
}

}  // namespace

void ReadAhead::read(std::size_t index) {
    // Only this worker touches the input's source until it is released.
    std::unique_ptr<LogSource> source = std::move(inputs_[index].source);
    LineBlock block = fresh_block();
    std::vector<DeferredDiagnostic> logged;
    bool any_skipped = false;
    for (;;) {
        // Whole runs of plain lines first; a line the input must hand out alone is pulled.
        Pulled pulled;
        try {
            const DeferDiagnostics defer(logged);
            const core::LineRun run = source->buffered_lines();
            if (!run.text.empty()) {
                attach_logged(block, logged);
                const std::size_t before = block.text.size();
                const std::size_t count = copy_run(block, run.text, any_skipped);
                source->pass_lines(block.text.size() - before, count);
                pulled.status = PullStatus::Idle;  // nothing more to add below
            } else {
                pulled = source->pull();
            }
        } catch (...) {
            block.error = std::current_exception();
            pulled = Pulled::end();
        }
        attach_logged(block, logged);
        if (pulled.status == PullStatus::End) break;
        // Followers idle and chains mark boundaries, neither of which is read ahead.
        if (pulled.status == PullStatus::Line) {
            const bool alone = !pulled.widenings.empty() || pulled.skipped != 0;
            if (alone) block.stops.push_back({block.lines, block.text.size(), true});
            if (!pulled.widenings.empty()) {
                block.widened.push_back(
                    {block.lines, block.widenings.size(), pulled.widenings.size()});
                block.widenings.insert(block.widenings.end(), pulled.widenings.begin(),
                                       pulled.widenings.end());
            }
            block.text.append(pulled.line);
            block.text.push_back('\n');
            ++block.lines;
            if (pulled.skipped && !any_skipped) {
                any_skipped = true;
                block.skipped.assign(block.lines - 1, 0);
            }
            if (any_skipped) block.skipped.push_back(pulled.skipped);
        }
        if (block.text.size() >= kBlockBytes) {
            if (!hand_over(index, std::move(block))) return;
            block = fresh_block();
            any_skipped = false;
        }
    }
    block.last = true;
    block.failed = source->failed();
    {
        const DeferDiagnostics defer(logged);
        source.reset();  // closes the file before the next is opened
    }
    attach_logged(block, logged);
    hand_over(index, std::move(block));
}

std::unique_ptr<LogSource> ReadAhead::claim(std::size_t index) {
    std::unique_lock lock(mutex_);
    if (next_ > index) return nullptr;
    next_ = index + 1;
    taking_ = index;
    lock.unlock();
    changed_.notify_all();
    return std::move(inputs_[index].source);
}

bool ReadAhead::hand_over(std::size_t index, LineBlock block) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
        if (stopping_) return true;
        if (inputs_[index].blocks.size() >= kBlocksPerInput) return false;
        const std::size_t ahead = queued_ - inputs_[taking_].blocks.size();
        return index == taking_ || ahead < kBlocksAhead;
    });
    if (stopping_) return false;
    inputs_[index].blocks.push_back(std::move(block));
    ++queued_;
    lock.unlock();
    changed_.notify_all();
    return true;
}

LineBlock ReadAhead::fresh_block() {
    std::unique_lock lock(mutex_);
    if (spare_.empty()) {
        lock.unlock();
        // Room for a block's lines and a line more, so that filling it never reallocates.
        LineBlock block;
        block.text.reserve(kBlockBytes + kBlockBytes / 4);
        return block;
    }
    LineBlock block = std::move(spare_.back());
    spare_.pop_back();
    return block;
}

LineBlock ReadAhead::take(std::size_t index, LineBlock used) {
    used.text.clear();
    used.lines = 0;
    used.stops.clear();
    used.skipped.clear();
    used.widened.clear();
    used.widenings.clear();
    used.diagnostics.clear();
    used.last = used.failed = false;
    used.error = nullptr;
    std::unique_lock lock(mutex_);
    if (spare_.size() < kBlocksPerInput) spare_.push_back(std::move(used));
    if (taking_ != index) {
        taking_ = index;
        changed_.notify_all();  // the worker of this input may queue beyond the others now
    }
    changed_.wait(lock, [&] { return !inputs_[index].blocks.empty(); });
    LineBlock block = std::move(inputs_[index].blocks.front());
    inputs_[index].blocks.pop_front();
    --queued_;
    lock.unlock();
    changed_.notify_all();
    return block;
}

}  // namespace tessly::app
