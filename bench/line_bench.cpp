// parse_line over every line of a big log, next to `wc -l` on the same file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_files.h"
#include "core/line.h"

namespace {

using tessly::bench::bench_log;
using tessly::bench::have_file;

// The views in `lines` point into `text`, so `text` must not be resized or moved once the split
// has run.
struct LoadedLog {
    std::string text;
    std::vector<std::string_view> lines;
};

// The log in memory, split at line feeds (once per process).
const LoadedLog& loaded_log() {
    // A function-local static is built on the first call only; if the file cannot be opened, the
    // empty log is what every later call sees.
    static const LoadedLog log = [] {
        LoadedLog l;
        std::ifstream in(bench_log(), std::ios::binary);
        if (!in) return l;
        l.text.resize(std::filesystem::file_size(bench_log()));
        in.read(l.text.data(), static_cast<std::streamsize>(l.text.size()));
        const char* p = l.text.data();
        const char* end = p + l.text.size();
        // The last segment becomes a line even without a trailing line feed, and a file ending in
        // one yields no empty last line: "a\nb" gives two lines, and so does "a\nb\n".
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* stop = lf ? lf : end;
            l.lines.emplace_back(p, stop - p);
            p = stop + 1;
        }
        return l;
    }();
    return log;
}

void BM_ParseLine(benchmark::State& state) {
    // The existence check runs before the first load, so a missing file skips the benchmark
    // instead of caching an empty log and measuring nothing.
    if (!have_file(state, bench_log())) return;
    const LoadedLog& log = loaded_log();
    for (auto _ : state) {
        std::size_t with_level = 0;
        for (std::string_view line : log.lines) {
            const tessly::core::LogLine parsed = tessly::core::parse_line(line);
            // Counting lines with a level and passing the message pointer to DoNotOptimize keeps
            // every parse result in use, so no call can be dropped.
            with_level += parsed.level.has_value();
            benchmark::DoNotOptimize(parsed.message.data());
        }
        benchmark::DoNotOptimize(with_level);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.text.size()));
    state.counters["lines"] = static_cast<double>(log.lines.size());
}
BENCHMARK(BM_ParseLine)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_WcLines(benchmark::State& state) {
    if (!have_file(state, bench_log())) return;
    tessly::bench::run_anchor(state, "wc -l '" + bench_log() + "' > /dev/null",
                              std::filesystem::file_size(bench_log()));
}
// The work runs in a child process that the benchmark thread's CPU time does not include, so real
// time is the measure here.
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
