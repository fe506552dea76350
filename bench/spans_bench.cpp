// Cost of finding the field spans of typical FreeSWITCH entries (--stats).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_files.h"
#include "core/entry/entry_stream.h"
#include "core/fields/field_span.h"
#include "core/line_source.h"

namespace {

using tessly::core::LogEntry;

// Moves the message in and adds each attached line in the given order. An empty list leaves the
// entry with no attached lines.
LogEntry make_entry(std::string message, std::vector<std::string> attached) {
    LogEntry e;
    e.message = std::move(message);
    for (const auto& line : attached) e.attached.add(line);
    return e;
}

// An EXECUTE of bridge whose argument opens with a curly-brace variable block, with no attached
// lines.
const LogEntry kExecute = make_entry(
    "EXECUTE [depth=0] sofia/internal/1000@10.0.0.1:5060 "
    "bridge({leg_timeout=30,ignore_early_media=true}user/1001@10.0.0.1)",
    {});

// A New Channel message that ends in a bracketed UUID, with no attached lines.
const LogEntry kNewChannel = make_entry(
    "New Channel sofia/internal/1000@10.0.0.1:5060 [5d16f92e-8a24-4215-9c4f-1950c7ec07cf]", {});

// A set() EXECUTE with two attached lines, a SET echo and a Dialplan regex result, so the timing
// includes the spans of attached lines.
const LogEntry kSetWithLines = make_entry(
    "EXECUTE [depth=0] sofia/internal/1000@10.0.0.1:5060 set(effective_caller_id_name=Bob)",
    {"5d16f92e-8a24-4215-9c4f-1950c7ec07cf SET sofia/internal/1000@10.0.0.1:5060 "
     "[effective_caller_id_name]=[Bob]",
     "5d16f92e-8a24-4215-9c4f-1950c7ec07cf Dialplan: sofia/internal/1000@10.0.0.1:5060 Regex "
     "(PASS) [local] destination_number(1001) =~ /^1001$/ break=on-false"});

// The message is counted without a terminator, and each attached line adds one byte for its line
// feed.
std::size_t bytes_of(const LogEntry& e) {
    std::size_t n = e.message.size();
    for (std::string_view l : e.attached) n += l.size() + 1;
    return n;
}

// Times entry_spans on one fixed entry. The throughput is that entry's bytes times the iterations.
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

namespace {

// The --stats tally over the entries of a real log: the first 4 MiB of
// TESSLY_BENCH_LOG (for example written by loggen), read into memory once.
// Reports the bytes of those entries per second and the spans found.
std::vector<LogEntry> load_entries(const std::string& path) {
    // A file that cannot be opened gives an empty vector, so the benchmark then runs over no
    // entries.
    std::vector<LogEntry> entries;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return entries;
    // Reads at most 4 << 20 = 4,194,304 bytes, then shrinks the buffer to what fread actually
    // returned.
    std::string text(std::size_t{4} << 20, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    // Cuts the text after the last line feed so that a line split by the 4 MiB limit is not parsed
    // as an entry. Text with no line feed is kept whole.
    if (std::size_t lf = text.rfind('\n'); lf != std::string::npos) text.resize(lf + 1);
    // The in-memory source feeds the entry stream, which groups lines into entries. They are moved
    // out one by one until next() gives none.
    tessly::core::EntryStream stream(std::make_unique<tessly::core::MemoryLineSource>(
        tessly::core::MemoryLineSource::from_text(text)));
    while (auto entry = stream.next()) entries.push_back(std::move(*entry));
    return entries;
}

void BM_EntrySpansOverLog(benchmark::State& state) {
    const std::string path = tessly::bench::bench_log();
    if (!tessly::bench::have_file(state, path)) return;
    // Static, so the file is read and parsed only on the first run of this benchmark. Later runs
    // reuse those entries.
    static const std::vector<LogEntry> entries = load_entries(path);
    std::size_t bytes = 0;
    for (const auto& e : entries) bytes += bytes_of(e);
    // Scratch and memo are declared outside the loop, so both are reused across every entry and
    // every iteration. Scratch is cleared before each entry.
    std::vector<tessly::core::FieldSpan> scratch;
    tessly::core::SpanMemo memo;
    std::uint64_t spans = 0;
    for (auto _ : state) {
        // Reset each iteration, so the reported counter holds the span total of a single pass over
        // all entries.
        spans = 0;
        for (const auto& e : entries) {
            scratch.clear();
            tessly::core::collect_entry_spans(e, scratch, memo);
            spans += scratch.size();
        }
        benchmark::DoNotOptimize(spans);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    // Counters set after the loop: the entry count, and the span count from the last pass.
    state.counters["entries"] = static_cast<double>(entries.size());
    state.counters["spans"] = static_cast<double>(spans);
}
BENCHMARK(BM_EntrySpansOverLog)->Unit(benchmark::kMillisecond);

}  // namespace
