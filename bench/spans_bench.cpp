// Cost of finding the field spans of typical FreeSWITCH entries (--stats).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/fields/field_span.h"

namespace {

using tessly::core::LogEntry;

LogEntry make_entry(std::string message, std::vector<std::string> attached) {
    LogEntry e;
    e.message = std::move(message);
    for (const auto& line : attached) e.attached.add(line);
    return e;
}

const LogEntry kExecute = make_entry(
    "EXECUTE [depth=0] sofia/internal/1000@10.0.0.1:5060 "
    "bridge({leg_timeout=30,ignore_early_media=true}user/1001@10.0.0.1)",
    {});

const LogEntry kNewChannel = make_entry(
    "New Channel sofia/internal/1000@10.0.0.1:5060 [5d16f92e-8a24-4215-9c4f-1950c7ec07cf]", {});

const LogEntry kSetWithLines = make_entry(
    "EXECUTE [depth=0] sofia/internal/1000@10.0.0.1:5060 set(effective_caller_id_name=Bob)",
    {"5d16f92e-8a24-4215-9c4f-1950c7ec07cf SET sofia/internal/1000@10.0.0.1:5060 "
     "[effective_caller_id_name]=[Bob]",
     "5d16f92e-8a24-4215-9c4f-1950c7ec07cf Dialplan: sofia/internal/1000@10.0.0.1:5060 Regex "
     "(PASS) [local] destination_number(1001) =~ /^1001$/ break=on-false"});

std::size_t bytes_of(const LogEntry& e) {
    std::size_t n = e.message.size();
    for (std::string_view l : e.attached) n += l.size() + 1;
    return n;
}

void run(benchmark::State& state, const LogEntry& entry) {
    for (auto _ : state) {
        auto spans = tessly::core::entry_spans(entry);
        benchmark::DoNotOptimize(spans);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes_of(entry)));
}

void BM_EntrySpansExecute(benchmark::State& state) {
    run(state, kExecute);
}
void BM_EntrySpansNewChannel(benchmark::State& state) {
    run(state, kNewChannel);
}
void BM_EntrySpansWithAttachedLines(benchmark::State& state) {
    run(state, kSetWithLines);
}
BENCHMARK(BM_EntrySpansExecute);
BENCHMARK(BM_EntrySpansNewChannel);
BENCHMARK(BM_EntrySpansWithAttachedLines);

}  // namespace
