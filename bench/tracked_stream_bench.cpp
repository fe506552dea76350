// The tracked entry stream against the plain entry stream over the same big log, and the
// memory a tracked session costs.
//
//   BM_PlainPass / BM_TrackedPass, and their InPlace forms (entries borrowed from the stream):
//     one pass over the log each, bytes/s and peak RSS.
//   BM_TrackedVsPlain: the passes alternated in every iteration, so that load from other
//     processes hits all alike; reports the speeds and tracked/plain, for entries taken by
//     value and for entries borrowed in place.
//   BM_SessionMemory: a synthetic log of 1,000,000 channels (bridged pairs with origination_uuid,
//     dialplan, answer and hangup) through the tracker; RSS growth per session.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/files/file_lines.h"
#include "bench_files.h"
#include "core/entry/entry_stream.h"
#include "core/session/session_tracker.h"

namespace {

using tessly::bench::bench_log;
using tessly::bench::have_file;
using tessly::core::EntryStream;
using tessly::core::TrackedEntryStream;

// Resident set size now, and its high-water mark since the last reset_peak_rss().
std::uint64_t status_kib(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()));
    return 0;
}
double rss_mib() {
    return static_cast<double>(status_kib("VmRSS")) / 1024.0;
}
double peak_rss_mib() {
    return static_cast<double>(status_kib("VmHWM")) / 1024.0;
}
// Linux resets VmHWM to the current RSS when "5" is written to clear_refs.
void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

EntryStream open_stream(const std::string& path) {
    auto opened = tessly::app::open_lines(path);
    if (!opened) throw std::runtime_error(opened.error);
    return EntryStream(std::move(opened.value));
}

// How a pass takes its entries: by value (`next`), or borrowed where the stream built them
// (`advance`).
enum class Take { ByValue, InPlace };

// One pass; returns seconds and the number of sessions tracked (0 for the plain pass).
std::pair<double, std::size_t> pass(const std::string& path, bool tracked,
                                    Take take = Take::ByValue) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t sessions = 0;
    if (tracked) {
        TrackedEntryStream<EntryStream> stream(open_stream(path));
        if (take == Take::ByValue) {
            while (auto t = stream.next()) benchmark::DoNotOptimize(t->view.get());
        } else {
            while (auto t = stream.advance()) benchmark::DoNotOptimize(t->view);
        }
        sessions = stream.tracker().session_count();
    } else {
        EntryStream stream = open_stream(path);
        if (take == Take::ByValue) {
            while (auto e = stream.next()) benchmark::DoNotOptimize(e->message.data());
        } else {
            while (auto* e = stream.advance()) benchmark::DoNotOptimize(e->message.data());
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), sessions};
}

void one_stream(benchmark::State& state, bool tracked, Take take = Take::ByValue) {
    const std::string path = bench_log();
    if (!have_file(state, path)) return;
    reset_peak_rss();
    const double before = rss_mib();
    std::size_t sessions = 0;
    for (auto _ : state) sessions = pass(path, tracked, take).second;
    const auto bytes = std::filesystem::file_size(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["peak_rss_MiB"] = peak_rss_mib();
    state.counters["peak_growth_MiB"] = peak_rss_mib() - before;
    if (tracked) state.counters["sessions"] = static_cast<double>(sessions);
}

void BM_PlainPass(benchmark::State& state) {
    one_stream(state, false);
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_PlainPassInPlace(benchmark::State& state) {
    one_stream(state, false, Take::InPlace);
}
BENCHMARK(BM_PlainPassInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_TrackedPass(benchmark::State& state) {
    one_stream(state, true);
}
BENCHMARK(BM_TrackedPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_TrackedPassInPlace(benchmark::State& state) {
    one_stream(state, true, Take::InPlace);
}
BENCHMARK(BM_TrackedPassInPlace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Both ways of taking entries, each tracked against plain: `next` hands out an entry of its
// own (one move out of the stream), `advance` lends the stream's. Each speed is the best of the
// iterations: a shared machine only ever slows a pass down.
void BM_TrackedVsPlain(benchmark::State& state) {
    const std::string path = bench_log();
    if (!have_file(state, path)) return;
    const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    constexpr double kNone = 1e300;
    double plain = kNone, tracked = kNone, plain_in_place = kNone, tracked_in_place = kNone;
    for (auto _ : state) {
        plain = std::min(plain, pass(path, false).first);
        tracked = std::min(tracked, pass(path, true).first);
        plain_in_place = std::min(plain_in_place, pass(path, false, Take::InPlace).first);
        tracked_in_place = std::min(tracked_in_place, pass(path, true, Take::InPlace).first);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(4 * state.iterations() * mb * 1e6));
    state.counters["plain_MBps"] = mb / plain;
    state.counters["tracked_MBps"] = mb / tracked;
    state.counters["tracked_over_plain"] = plain / tracked;
    state.counters["in_place_plain_MBps"] = mb / plain_in_place;
    state.counters["in_place_tracked_MBps"] = mb / tracked_in_place;
    state.counters["in_place_tracked_over_plain"] = plain_in_place / tracked_in_place;
}
BENCHMARK(BM_TrackedVsPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

// Calls as a busy PBX logs them, written on the fly: pairs of channels, the A-leg routed
// through the dialplan and bridged to a B-leg named by origination_uuid, both answered and
// hung up. Channel names repeat as phones do (twenty extensions, two hundred addresses).
class SyntheticCalls final : public tessly::core::LineSource {
  public:
    explicit SyntheticCalls(std::uint64_t channels) : pairs_(channels / 2) {}

    tessly::core::Pulled pull() override {
        if (step_ == kSteps) {
            step_ = 0;
            ++pair_;
        }
        if (pair_ >= pairs_) return tessly::core::Pulled::end();
        write_line(step_++);
        return tessly::core::Pulled::of(line_);
    }

  private:
    static constexpr int kSteps = 14;

    std::string uuid(bool b_leg) const {
        char text[64];
        std::snprintf(text, sizeof text, "%08llx-%04x-4000-8000-%012llx",
                      static_cast<unsigned long long>(pair_ >> 16), b_leg ? 0xbbbbu : 0xaaaau,
                      static_cast<unsigned long long>(pair_ * 2654435761ull & 0xffffffffffffull));
        return text;
    }
    std::string name(bool b_leg) const {
        const auto ext = 1000 + (pair_ + (b_leg ? 7 : 0)) % 20;
        return "sofia/internal/" + std::to_string(ext) + "@10.0.1." +
               std::to_string(20 + (pair_ * 7 + (b_leg ? 3 : 0)) % 200) + ":5060";
    }
    void full(bool b_leg, const char* level, const std::string& message) {
        line_ = uuid(b_leg) + " 2024-03-05 08:00:00.000000 97.50% [" + level +
                "] switch_channel.c:100 " + message;
    }
    void write_line(int step) {
        const std::string a = uuid(false), b = uuid(true), an = name(false), bn = name(true);
        switch (step) {
            case 0:
                return full(false, "NOTICE", "New Channel " + an + " [" + a + "]");
            case 1:
                return full(false, "DEBUG", "(" + an + ") State Change CS_NEW -> CS_INIT");
            case 2:
                return full(false, "INFO", "Processing Alice <1000>->1001 in context default");
            case 3:
                line_ =
                    a + " Dialplan: " + an + " parsing [default->Local_Extension] continue=false";
                return;
            case 4:
                return full(false, "DEBUG", "(" + an + ") State Change CS_ROUTING -> CS_EXECUTE");
            case 5:
                line_ = a + " EXECUTE [depth=0] " + an + " bridge({origination_uuid=" + b +
                        "}user/1001@pbx.example.com)";
                return;
            case 6:
                return full(true, "NOTICE", "New Channel " + bn + " [" + b + "]");
            case 7:
                return full(true, "DEBUG", "(" + bn + ") Callstate Change DOWN -> RINGING");
            case 8:
                return full(true, "NOTICE", "Channel [" + bn + "] has been answered");
            case 9:
                return full(false, "DEBUG",
                            "Originate Resulted in Success: [" + bn + "] Peer UUID: " + b);
            case 10:
                return full(false, "NOTICE", "Channel [" + an + "] has been answered");
            case 11:
                return full(false, "NOTICE", "Hangup " + an + " [CS_EXECUTE] [NORMAL_CLEARING]");
            case 12:
                return full(true, "NOTICE",
                            "Hangup " + bn + " [CS_EXCHANGE_MEDIA] [NORMAL_CLEARING]");
            default:
                return full(false, "DEBUG", "(" + an + ") Callstate Change ACTIVE -> HANGUP");
        }
    }

    std::uint64_t pairs_;
    std::uint64_t pair_ = 0;
    int step_ = 0;
    std::string line_;
};

void BM_SessionMemory(benchmark::State& state) {
    const auto channels = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        const double before = rss_mib();
        TrackedEntryStream<EntryStream> stream(
            EntryStream(std::make_unique<SyntheticCalls>(channels)));
        std::uint64_t lines = 0;
        while (auto t = stream.next()) {
            benchmark::DoNotOptimize(t->view.get());
            ++lines;
        }
        const double growth = rss_mib() - before;
        const auto sessions = stream.tracker().session_count();
        state.counters["sessions"] = static_cast<double>(sessions);
        state.counters["rss_growth_MiB"] = growth;
        state.counters["bytes_per_session"] = growth * 1024 * 1024 / static_cast<double>(sessions);
        state.counters["entries"] = static_cast<double>(lines);
    }
}
BENCHMARK(BM_SessionMemory)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
