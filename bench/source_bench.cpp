// Reading a big log line by line through a source (decoding included), plain
// and xz, next to `wc -l` and `xz -dc` on the same files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/files/file_lines.h"
#include "bench_files.h"

namespace {

using tessly::bench::bench_log;
using tessly::bench::have_file;

std::string xz_twin() {
    return bench_log() + ".xz";
}

void read_source(benchmark::State& state, const std::string& path) {
    if (!have_file(state, path) || !have_file(state, bench_log())) return;
    for (auto _ : state) {
        auto opened = tessly::app::open_lines(path);
        if (!opened) {
            state.SkipWithError(opened.error.c_str());
            return;
        }
        std::size_t lines = 0;
        for (;;) {
            const auto pulled = opened.value->pull();
            if (pulled.status == tessly::app::PullStatus::End) break;
            benchmark::DoNotOptimize(pulled.line.data());
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    // Throughput in decompressed bytes for both forms, like the anchors.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(bench_log())));
}

void BM_SourcePlain(benchmark::State& state) {
    read_source(state, bench_log());
}
BENCHMARK(BM_SourcePlain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_SourceXz(benchmark::State& state) {
    read_source(state, xz_twin());
}
BENCHMARK(BM_SourceXz)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_XzDecompress(benchmark::State& state) {
    if (!have_file(state, xz_twin()) || !have_file(state, bench_log())) return;
    tessly::bench::run_anchor(state, "xz -dc '" + xz_twin() + "' > /dev/null",
                              std::filesystem::file_size(bench_log()));
}
BENCHMARK(BM_XzDecompress)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
