// The tracker's and the scanners' own data structures against what the standard library gives,
// on the shapes of data a FreeSWITCH log has: each keeps its place only where it is faster or
// smaller.
//   BM_Map_*: a map from channel UUIDs (36 bytes) to a small value, 2^17 sessions: every key
//     inserted, then four lookups per key in a scattered order and one of a key never seen.
//     NodeMap with SessionKey against std::unordered_map<std::string, ...>.
//   BM_Key_*: making the keys of 2^17 UUIDs: SessionKey keeps them in place, std::string
//     allocates each.
//   BM_Set_*: the members of an index entry: most channel names and dial targets have one or
//     two sessions; 2^16 sets get two members, are visited and lose one. PointerSet against
//     std::unordered_set.
//   BM_SessionSize: what HeapOptional saves per tracked session, as counters (bytes).
//   BM_MayChangeSession/<wide>: the attached-line pre-test over the lines of a CHANNEL_DATA
//     dump, with AVX2 (1) and with SSE2 only (0); BM_MayChangeSessionLog/<wide> over the
//     continuation and UUID-prefixed lines (what entries attach) of the first 64 MB of
//     TESSLY_BENCH_LOG.
//   BM_UuidColourHash_*: hashing a UUID for its colour: SipHash-1-3 (the same on every build)
//     against std::hash (which the standard leaves to each library).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench_files.h"
#include "core/line.h"
#include "core/session/attached_line_filter.h"
#include "core/session/node_map.h"
#include "core/session/pointer_set.h"
#include "core/session/session_key.h"
#include "core/session/session_state.h"
#include "core/siphash.h"

namespace {

using tessly::core::NodeMap;
using tessly::core::PointerSet;
using tessly::core::SessionKey;

// The same seed always gives the same list. Bits are refreshed at positions 0, 16 and 32; between
// refreshes at most 14 hex digits (56 of the 64 bits) are drawn, for example at positions 0 to 15
// minus the dashes at 8 and 13. Dashes stay at 8, 13, 18 and 23.
std::vector<std::string> uuids(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::string> out;
    out.reserve(n);
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        std::string u(36, '-');
        std::uint64_t bits = rng() ^ (rng() << 1);
        for (std::size_t j = 0; j < 36; ++j) {
            if (j == 8 || j == 13 || j == 18 || j == 23) continue;
            if (j % 16 == 0) bits = rng();
            u[j] = kHex[bits & 15];
            bits >>= 4;
        }
        out.push_back(std::move(u));
    }
    return out;
}

// 2^17 = 131072 sessions.
constexpr std::size_t kSessions = std::size_t{1} << 17;

// Seeds 1 and 2 give the stored and the looked-for-but-absent key lists; `order` holds 4 × 131072
// indices into `keys`, so the lookup pattern is identical on every run and for every map type.
struct MapData {
    std::vector<std::string> keys = uuids(kSessions, 1);
    std::vector<std::string> absent = uuids(kSessions, 2);
    std::vector<std::uint32_t> order;  // scattered lookups
    MapData() {
        order.resize(4 * kSessions);
        std::mt19937 rng(3);
        // As kSessions is a power of two, the modulo keeps the low 17 bits of each draw.
        for (auto& i : order) i = static_cast<std::uint32_t>(rng() % kSessions);
    }
};
// Built on first use, before any timed loop starts, so generating about 393k UUIDs and 524k
// indices is never measured.
const MapData& map_data() {
    static const MapData data;
    return data;
}

// Three pointers make up the small value; only `state` is written, to give each insertion a
// non-null store.
struct Value {
    void* state = nullptr;
    void* named = nullptr;
    void* waiting = nullptr;
};

// A fresh map per iteration means construction, 131072 insertions, 524288 hits, 131072 misses and
// destruction are all timed.
void BM_Map_NodeMap(benchmark::State& state) {
    const MapData& d = map_data();
    for (auto _ : state) {
        NodeMap<Value> map;
        for (const auto& k : d.keys) map.try_emplace(k).first->second.state = &map;
        std::size_t found = 0;
        for (std::uint32_t i : d.order) found += map.find(d.keys[i]) != nullptr;
        for (const auto& k : d.absent) found += map.find(k) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    // Six operations per key: one insertion, four lookups and one miss, so 6 × 131072 = 786432
    // items per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 6 * kSessions));
}
BENCHMARK(BM_Map_NodeMap)->Unit(benchmark::kMillisecond);

void BM_Map_StdUnorderedMap(benchmark::State& state) {
    const MapData& d = map_data();
    for (auto _ : state) {
        std::unordered_map<std::string, Value> map;
        for (const auto& k : d.keys) map.try_emplace(k).first->second.state = &map;
        std::size_t found = 0;
        for (std::uint32_t i : d.order) found += map.find(d.keys[i]) != map.end();
        for (const auto& k : d.absent) found += map.find(k) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 6 * kSessions));
}
BENCHMARK(BM_Map_StdUnorderedMap)->Unit(benchmark::kMillisecond);

// Per iteration: 131072 keys are built and then compared 524288 times, hence 5 × kSessions items
// at the end.
void BM_Key_SessionKey(benchmark::State& state) {
    const MapData& d = map_data();
    for (auto _ : state) {
        std::vector<SessionKey> keys;
        keys.reserve(d.keys.size());
        for (const auto& k : d.keys) keys.emplace_back(k);
        std::size_t same = 0;
        // Both sides use the same index, so each key is compared against the string it was built
        // from.
        for (std::uint32_t i : d.order) same += keys[i].equals(d.keys[i]);
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 5 * kSessions));
}
BENCHMARK(BM_Key_SessionKey)->Unit(benchmark::kMillisecond);

void BM_Key_StdString(benchmark::State& state) {
    const MapData& d = map_data();
    for (auto _ : state) {
        std::vector<std::string> keys;
        keys.reserve(d.keys.size());
        for (const auto& k : d.keys) keys.emplace_back(k);
        std::size_t same = 0;
        for (std::uint32_t i : d.order) same += keys[i] == d.keys[i];
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 5 * kSessions));
}
BENCHMARK(BM_Key_StdString)->Unit(benchmark::kMillisecond);

// 2^16 = 65536 sets, each meant to hold one or two members.
constexpr std::size_t kSets = std::size_t{1} << 16;

// Set i receives the addresses of members 2i and 2i+1, is visited, then loses 2i, leaving one
// member; the sets vector is rebuilt inside the loop, so allocation and teardown are timed too.
template <typename Set, typename Insert, typename Erase, typename Visit>
void churn_sets(benchmark::State& state, Insert insert, Erase erase, Visit visit) {
    // Only the addresses of these ints are used; their values are never read, and they are
    // allocated outside the timed loop.
    std::vector<int> members(2 * kSets);
    for (auto _ : state) {
        std::vector<Set> sets(kSets);
        for (std::size_t i = 0; i < kSets; ++i) {
            insert(sets[i], &members[2 * i]);
            insert(sets[i], &members[2 * i + 1]);
        }
        std::size_t seen = 0;
        for (auto& s : sets) seen += visit(s);
        for (std::size_t i = 0; i < kSets; ++i) erase(sets[i], &members[2 * i]);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSets));
}

void BM_Set_PointerSet(benchmark::State& state) {
    churn_sets<PointerSet<int>>(
        state, [](PointerSet<int>& s, int* p) { s.insert(p); },
        [](PointerSet<int>& s, int* p) { s.erase(p); },
        [](const PointerSet<int>& s) {
            std::size_t n = 0;
            // The callback counts every member it is handed and returns true each time.
            s.visit([&](int*) {
                ++n;
                return true;
            });
            return n;
        });
}
BENCHMARK(BM_Set_PointerSet)->Unit(benchmark::kMillisecond);

void BM_Set_StdUnorderedSet(benchmark::State& state) {
    churn_sets<std::unordered_set<int*>>(
        state, [](std::unordered_set<int*>& s, int* p) { s.insert(p); },
        [](std::unordered_set<int*>& s, int* p) { s.erase(p); },
        [](const std::unordered_set<int*>& s) {
            std::size_t n = 0;
            // Every stored pointer is non-null, so this counts members as PointerSet's visitor
            // does: two per set, 131072 in all.
            for (int* p : s) n += p != nullptr;
            return n;
        });
}
BENCHMARK(BM_Set_StdUnorderedSet)->Unit(benchmark::kMillisecond);

// The timed loop does nothing of interest; the result lies in the two counters.
void BM_SessionSize(benchmark::State& state) {
    using namespace tessly::core;
    for (auto _ : state) benchmark::DoNotOptimize(sizeof(SessionState));
    // The five fields kept in a HeapOptional, as std::optional.
    const std::size_t as_std = 2 * sizeof(std::optional<SessionMedia>) +
                               2 * sizeof(std::optional<CodecDesc>) +
                               sizeof(std::optional<ConferenceMembership>);
    // All five fields are counted at the size of HeapOptional<CodecDesc>. With, say, a 200-byte
    // SessionState, 40 bytes for the five HeapOptionals and 300 bytes as std::optional, the second
    // counter reads 200 − 40 + 300 = 460.
    const std::size_t as_heap = 5 * sizeof(HeapOptional<CodecDesc>);
    state.counters["session_state_bytes"] = static_cast<double>(sizeof(SessionState));
    state.counters["with_std_optional_bytes"] =
        static_cast<double>(sizeof(SessionState) - as_heap + as_std);
}
BENCHMARK(BM_SessionSize)->Iterations(1);

std::vector<std::string> channel_data_lines() {
    std::vector<std::string> lines;
    const char* names[] = {
        "Channel-State",           "Channel-Call-State",    "Caller-Caller-ID-Name",
        "variable_sip_from_user",  "variable_sip_to_host",  "variable_rtp_use_codec_string",
        "variable_sip_user_agent", "variable_switch_r_sdp", "Unique-ID"};
    const char* values[] = {"CS_EXECUTE",
                            "RINGING",
                            "Bob Smith",
                            "1001",
                            "10.0.0.5",
                            "OPUS,G722,PCMU,PCMA,VP8",
                            "Yealink SIP-T46S 66.86.0.15",
                            "v=0 o=- 1 2 IN IP4 10.0.0.9 s=- c=IN IP4 10.0.0.9 t=0 0",
                            "5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e"};
    // 200 rounds of 9 names give 1800 lines; the value index shifts by the round, so over 9 rounds
    // each name takes each of the 9 values once.
    for (int r = 0; r < 200; ++r)
        for (std::size_t i = 0; i < std::size(names); ++i)
            lines.push_back(std::string(names[i]) + ": [" + values[(i + r) % std::size(values)] +
                            "]");
    return lines;
}

void BM_MayChangeSession(benchmark::State& state) {
    const auto lines = channel_data_lines();
    // Arg 0 runs the SSE2 path and Arg 1 the AVX2 path.
    const bool wide = state.range(0) != 0;
    std::size_t bytes = 0;
    for (const auto& l : lines) bytes += l.size();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& l : lines) n += tessly::core::detail::may_change_session(l, false, wide);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MayChangeSession)->Arg(0)->Arg(1);

void BM_MayChangeSessionLog(benchmark::State& state) {
    const std::string path = tessly::bench::bench_log();
    if (!tessly::bench::have_file(state, path)) return;
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::size_t bytes = 0;
    // Reading stops once 64 MiB of line bytes, including the counted line feed, have been read;
    // the line that crosses the limit is still taken.
    for (std::string line; bytes < (std::size_t{64} << 20) && std::getline(in, line);) {
        bytes += line.size() + 1;
        const auto kind = tessly::core::parse_line(line).kind;
        if (kind == tessly::core::LineKind::Plain || kind == tessly::core::LineKind::UuidPrefixed)
            lines.push_back(std::move(line));
    }
    const bool wide = state.range(0) != 0;
    std::size_t attached = 0;
    // Throughput counts only the kept lines, without line feeds, not the whole 64 MiB that was
    // read.
    for (const auto& l : lines) attached += l.size();
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& l : lines) n += tessly::core::detail::may_change_session(l, false, wide);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * attached));
}
BENCHMARK(BM_MayChangeSessionLog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_UuidColourHash_SipHash13(benchmark::State& state) {
    const MapData& d = map_data();
    for (auto _ : state) {
        std::uint64_t h = 0;
        // Summing the hashes makes the result depend on every call, so none can be removed.
        for (const auto& k : d.keys) h += tessly::core::siphash_1_3(k);
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSessions));
}
BENCHMARK(BM_UuidColourHash_SipHash13)->Unit(benchmark::kMillisecond);

void BM_UuidColourHash_StdHash(benchmark::State& state) {
    const MapData& d = map_data();
    for (auto _ : state) {
        std::uint64_t h = 0;
        // Each std::string converts to a string_view, so the hash covers the same 36 bytes as
        // SipHash above.
        for (const auto& k : d.keys) h += std::hash<std::string_view>()(k);
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSessions));
}
BENCHMARK(BM_UuidColourHash_StdHash)->Unit(benchmark::kMillisecond);

}  // namespace
