// Entry assembly over a big log file: classification, blocks and glue repair included. The
// file is named by TESSLY_BENCH_LOG (default /tmp/tessly-bench/entries.log, for example written
// by `loggen --out ... --size 1G`); the benchmark is skipped without it. Reports bytes/s, entries
// and the process's peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/entry/entry_stream.h"

namespace {

using tessly::core::LineSource;
using tessly::core::Pulled;

// Lines of a file read in 1 MiB blocks. The text is taken as it is (the tool's own file source
// also checks UTF-8; that cost belongs to it, not to entry assembly).
class BlockFileLines final : public LineSource {
  public:
    explicit BlockFileLines(std::FILE* file) : file_(file), buffer_(kBlock) {}

    Pulled pull() override {
        while (true) {
            const char* begin = buffer_.data() + pos_;
            const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', end_ - pos_));
            if (lf != nullptr) {
                const std::size_t length = static_cast<std::size_t>(lf - begin);
                pos_ += length + 1;
                return Pulled::of(std::string_view(begin, length));
            }
            if (eof_) {
                if (pos_ == end_) return Pulled::end();
                const std::string_view rest(begin, end_ - pos_);
                pos_ = end_;
                return Pulled::of(rest);
            }
            refill();
        }
    }

  private:
    static constexpr std::size_t kBlock = 1 << 20;

    void refill() {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a very long line
        const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
        end_ += got;
        if (got == 0) eof_ = true;
    }

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

std::string bench_log() {
    const char* path = std::getenv("TESSLY_BENCH_LOG");
    return path != nullptr ? path : "/tmp/tessly-bench/entries.log";
}

void BM_EntryStream(benchmark::State& state) {
    const std::string path = bench_log();
    std::uint64_t bytes = 0;
    std::uint64_t entries = 0;
    std::uint64_t cut = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError(("no benchmark log at " + path).c_str());
            return;
        }
        tessly::core::EntryStream stream(std::make_unique<BlockFileLines>(file));
        entries = 0;
        cut = 0;
        while (auto entry = stream.next()) {
            ++entries;
            cut += entry->cut_lines.size();
        }
        bytes = static_cast<std::uint64_t>(std::ftell(file));
        std::fclose(file);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["cut_lines"] = static_cast<double>(cut);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_EntryStream)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
