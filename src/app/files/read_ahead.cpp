#include "app/files/read_ahead.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "app/error.h"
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

// The scan's side of one input: hands out the lines of its blocks as they come.
class ReadAhead::Taker final : public LogSource {
  public:
    Taker(ReadAhead& reader, std::size_t index) : reader_(reader), index_(index) {}

    Pulled pull() override {
        while (next_ == block_.size()) {
            write_diagnostics(next_);
            if (block_.last) {
                if (block_.error) std::rethrow_exception(std::exchange(block_.error, nullptr));
                failed_ = block_.failed;
                return Pulled::end();
            }
            block_ = reader_.take(index_, std::move(block_));
            next_ = 0;
            written_ = 0;
            widened_ = 0;
        }
        write_diagnostics(next_);
        const std::size_t begin = next_ == 0 ? 0 : block_.ends[next_ - 1];
        Pulled pulled =
            Pulled::of(std::string_view(block_.text).substr(begin, block_.ends[next_] - begin));
        if (!block_.skipped.empty()) pulled.skipped = block_.skipped[next_];
        if (widened_ < block_.widened.size() && block_.widened[widened_].line == next_) {
            const LineBlock::Widened& w = block_.widened[widened_++];
            pulled.widenings = std::span(block_.widenings).subspan(w.first, w.count);
        }
        ++next_;
        return pulled;
    }
    bool failed() const override { return failed_; }

  private:
    // The diagnostics logged before line `line` of the block was read.
    void write_diagnostics(std::size_t line) {
        for (; written_ < block_.diagnostics.size() && block_.diagnostics[written_].first <= line;
             ++written_)
            write_deferred(block_.diagnostics[written_].second);
    }

    ReadAhead& reader_;
    std::size_t index_;
    LineBlock block_;
    std::size_t next_ = 0;     // the next line of the block to hand out
    std::size_t written_ = 0;  // diagnostics of the block written
    std::size_t widened_ = 0;  // lines with widenings handed out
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

void ReadAhead::read(std::size_t index) {
    // Only this worker touches the input's source until it is released.
    std::unique_ptr<LogSource> source = std::move(inputs_[index].source);
    LineBlock block = fresh_block();
    std::vector<DeferredDiagnostic> logged;
    bool any_skipped = false;
    for (;;) {
        Pulled pulled;
        try {
            const DeferDiagnostics defer(logged);
            pulled = source->pull();
        } catch (...) {
            block.error = std::current_exception();
            pulled = Pulled::end();
        }
        for (auto& d : logged) block.diagnostics.emplace_back(block.size(), std::move(d));
        logged.clear();
        if (pulled.status == PullStatus::End) break;
        // Only followers idle and only chains mark boundaries.
        if (pulled.status != PullStatus::Line) continue;
        if (!pulled.widenings.empty()) {
            block.widened.push_back(
                {block.size(), block.widenings.size(), pulled.widenings.size()});
            block.widenings.insert(block.widenings.end(), pulled.widenings.begin(),
                                   pulled.widenings.end());
        }
        block.text.append(pulled.line);
        block.ends.push_back(static_cast<std::uint32_t>(block.text.size()));
        if (pulled.skipped && !any_skipped) {
            any_skipped = true;
            block.skipped.assign(block.size() - 1, 0);
        }
        if (any_skipped) block.skipped.push_back(pulled.skipped);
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
    for (auto& d : logged) block.diagnostics.emplace_back(block.size(), std::move(d));
    hand_over(index, std::move(block));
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
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    LineBlock block = std::move(spare_.back());
    spare_.pop_back();
    return block;
}

LineBlock ReadAhead::take(std::size_t index, LineBlock used) {
    used.text.clear();
    used.ends.clear();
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
