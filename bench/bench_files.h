#pragma once

// Where the big benchmark inputs live, and the external tools they are
// compared with. Set TESSLY_BENCH_LOG to a plain log; its xz twin is the
// same path with ".xz" appended.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessly::bench {

inline std::string bench_log() {
    const char* env = std::getenv("TESSLY_BENCH_LOG");
    return env ? env : "/tmp/tessly-bench/sources/bench.log";
}

inline bool have_file(benchmark::State& state, const std::string& path) {
    if (std::filesystem::exists(path)) return true;
    state.SkipWithError(("missing " + path + " (set TESSLY_BENCH_LOG)").c_str());
    return false;
}

// Runs a shell command once per iteration as the speed anchor, timing it
// by wall clock, and reports `bytes` per run as the throughput.
inline void run_anchor(benchmark::State& state, const std::string& command, std::uint64_t bytes) {
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

}  // namespace tessly::bench
