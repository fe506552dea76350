// The fixed-string and regex matchers of --fgrep, -u and --grep, against memmem and
// std::search, over generated FreeSWITCH log text. Two shapes of work: one pass over a whole
// 32 MiB buffer (the raw speed of the scan) and one search per line (what the filter does:
// a message of some 100 bytes at a time, where the setup cost of each call counts).
#include <benchmark/benchmark.h>
#include <re2/re2.h>
#include <string.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/query/needle.h"
#include "app/query/regex.h"
#include "core/text/ascii.h"

namespace {

using tessly::app::NeedleMatcher;
using tessly::app::Regex;

// One generator draw per hex digit, with dashes at 8, 13, 18 and 23; a given generator state
// always yields the same UUID.
std::string random_uuid(std::mt19937_64& rng) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string u(36, '-');
    for (int i = 0; i < 36; ++i) {
        if (i != 8 && i != 13 && i != 18 && i != 23) u[i] = kHex[rng() % 16];
    }
    return u;
}

// Lines shaped like a busy switch's log: session lines with a UUID column, system lines,
// SDP and CHANNEL_DATA continuation lines, dialplan traces.
struct Corpus {
    // The views in `lines` are taken only after `text` is complete, so no later append can move
    // the bytes they point into.
    std::string text;
    std::vector<std::string_view> lines;
    std::vector<std::string> uuids;  // the channels that appear in the text
};

// Seed 42 makes the corpus identical on every run; it is built once and shared by every benchmark
// here.
const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus c;
        std::mt19937_64 rng(42);
        for (int i = 0; i < 400; ++i) c.uuids.push_back(random_uuid(rng));
        static const char* kMessages[] = {
            "[DEBUG] switch_core_state_machine.c:585 (sofia/internal/1000@pbx.example.com) "
            "Running State Change CS_INIT (Cur 3 Tot 1845)",
            "[NOTICE] switch_channel.c:1104 New Channel sofia/internal/1000@pbx.example.com [{}]",
            "[DEBUG] sofia.c:7493 Channel sofia/internal/1000@pbx.example.com entering state "
            "[calling][0]",
            "[INFO] mod_dialplan_xml.c:637 Processing Alice <1000>->2000 in context default",
            "[DEBUG] switch_core_codec.c:111 sofia/internal/1000@pbx.example.com Original read "
            "codec set to PCMU:0",
            "[NOTICE] sofia.c:8736 Hangup sofia/internal/1000@pbx.example.com [CS_EXECUTE] "
            "[NORMAL_CLEARING]",
            "[DEBUG] switch_rtp.c:4393 Starting timer [soft] 160 bytes per 20ms",
        };
        static const char* kContinuations[] = {
            "a=rtpmap:0 PCMU/8000",
            "m=audio 16384 RTP/AVP 0 8 101",
            "variable_sip_from_user: [1000]",
            "Dialplan: sofia/internal/1000@pbx.example.com Regex (PASS) [local] "
            "destination_number(2000) =~ /^(2\\d{3})$/ break=on-false",
        };
        // Generation continues until the text reaches 32 MiB (33554432 bytes); the last line may
        // carry it a little past that.
        while (c.text.size() < (32u << 20)) {
            const std::string& uuid = c.uuids[rng() % c.uuids.size()];
            // Shapes 0–5 (about 60%) are session lines, 6–7 (20%) UUID-prefixed continuations, and
            // 8–9 (20%) system lines with no UUID.
            const int shape = static_cast<int>(rng() % 10);
            if (shape < 6) {
                c.text += uuid + " 2026-01-08 10:15:42.123456 97.50% ";
                std::string m = kMessages[rng() % std::size(kMessages)];
                // Only the "New Channel" message has the placeholder, which is replaced by the
                // line's own UUID column.
                if (auto at = m.find("{}"); at != std::string::npos) m.replace(at, 2, uuid);
                c.text += m;
            } else if (shape < 8) {
                c.text += uuid + " " + kContinuations[rng() % std::size(kContinuations)];
            } else {
                c.text +=
                    "2026-01-08 10:15:42.123456 99.10% [DEBUG] switch_scheduler.c:249 "
                    "Added task 1234 heartbeat (core) to run at 1736331343";
            }
            c.text += '\n';
        }
        std::size_t start = 0;
        // Every generated line ends in a line feed, so this loop captures all of them and nothing
        // is left after the last one.
        for (std::size_t nl; (nl = c.text.find('\n', start)) != std::string::npos; start = nl + 1) {
            c.lines.push_back(std::string_view(c.text).substr(start, nl - start));
        }
        return c;
    }();
    return c;
}

// A UUID of no channel in the text: every search reads everything.
const std::string kAbsentUuid = "5f6e7d8c-9b0a-4f1e-8d2c-3b4a5f6e7d8c";

// build returns a variant; std::get throws std::bad_variant_access if it holds the other
// alternative.
NeedleMatcher matcher(std::vector<std::string> needles) {
    return std::get<NeedleMatcher>(NeedleMatcher::build(needles));
}

// Gives std::search ASCII case folding, so the folded baselines do the same work as a
// case-insensitive match.
bool ascii_iequal(char a, char b) {
    return tessly::core::ascii_lower(a) == tessly::core::ascii_lower(b);
}

// One call per iteration over the whole 32 MiB text; throughput is the text size per iteration.
template <class Search>
void whole_buffer(benchmark::State& state, Search search) {
    const std::string& text = corpus().text;
    for (auto _ : state) benchmark::DoNotOptimize(search(std::string_view(text)));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// One call per line; bytes are reported as the whole text, line feeds included though they are
// never searched, so these figures compare directly with the whole-buffer ones.
template <class Search>
void per_line(benchmark::State& state, Search search) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        std::size_t hits = 0;
        for (std::string_view line : c.lines) hits += search(line);
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(c.text.size()));
}

// One needle ---------------------------------------------------------------------------

void BM_Buffer_Needle_Uuid(benchmark::State& state) {
    const NeedleMatcher m = matcher({kAbsentUuid});
    whole_buffer(state, [&](std::string_view t) { return m.found_in(t); });
}
BENCHMARK(BM_Buffer_Needle_Uuid);

void BM_Buffer_Needle_Word(benchmark::State& state) {
    // None of the generated messages contains this word in any case, so this scan also runs to the
    // end of the buffer.
    const NeedleMatcher m = matcher({"NO_ANSWER"});
    whole_buffer(state, [&](std::string_view t) { return m.found_in(t); });
}
BENCHMARK(BM_Buffer_Needle_Word);

// memmem is case-sensitive, so it does less than the matcher: the mark to come near.
void BM_Buffer_Memmem_Uuid(benchmark::State& state) {
    whole_buffer(state, [&](std::string_view t) {
        return memmem(t.data(), t.size(), kAbsentUuid.data(), kAbsentUuid.size()) != nullptr;
    });
}
BENCHMARK(BM_Buffer_Memmem_Uuid);

void BM_Buffer_StdSearchFolded_Uuid(benchmark::State& state) {
    whole_buffer(state, [&](std::string_view t) {
        return std::search(t.begin(), t.end(), kAbsentUuid.begin(), kAbsentUuid.end(),
                           ascii_iequal) != t.end();
    });
}
BENCHMARK(BM_Buffer_StdSearchFolded_Uuid);

void BM_Buffer_StdBoyerMooreHorspool_Uuid(benchmark::State& state) {
    // The searcher's tables are built once, outside the timed loop; the search itself is
    // case-sensitive, like memmem.
    const std::boyer_moore_horspool_searcher searcher(kAbsentUuid.begin(), kAbsentUuid.end());
    whole_buffer(state, [&](std::string_view t) {
        return std::search(t.begin(), t.end(), searcher) != t.end();
    });
}
BENCHMARK(BM_Buffer_StdBoyerMooreHorspool_Uuid);

void BM_Buffer_Re2Folded_Uuid(benchmark::State& state) {
    // A UUID holds only hex digits and dashes, none special outside a character class, so the
    // pattern matches it literally.
    const Regex re = std::get<Regex>(Regex::compile(kAbsentUuid, Regex::Case::Insensitive));
    whole_buffer(state, [&](std::string_view t) { return re.found_in(t); });
}
BENCHMARK(BM_Buffer_Re2Folded_Uuid);

void BM_Lines_Needle_Uuid(benchmark::State& state) {
    const NeedleMatcher m = matcher({kAbsentUuid});
    per_line(state, [&](std::string_view t) { return m.found_in(t); });
}
BENCHMARK(BM_Lines_Needle_Uuid);

void BM_Lines_Needle_Word(benchmark::State& state) {
    const NeedleMatcher m = matcher({"hangup"});  // in about one line in fifteen
    per_line(state, [&](std::string_view t) { return m.found_in(t); });
}
BENCHMARK(BM_Lines_Needle_Word);

void BM_Lines_Memmem_Uuid(benchmark::State& state) {
    per_line(state, [&](std::string_view t) {
        return memmem(t.data(), t.size(), kAbsentUuid.data(), kAbsentUuid.size()) != nullptr;
    });
}
BENCHMARK(BM_Lines_Memmem_Uuid);

void BM_Lines_StdSearchFolded_Uuid(benchmark::State& state) {
    per_line(state, [&](std::string_view t) {
        return std::search(t.begin(), t.end(), kAbsentUuid.begin(), kAbsentUuid.end(),
                           ascii_iequal) != t.end();
    });
}
BENCHMARK(BM_Lines_StdSearchFolded_Uuid);

void BM_Lines_Re2Folded_Uuid(benchmark::State& state) {
    const Regex re = std::get<Regex>(Regex::compile(kAbsentUuid, Regex::Case::Insensitive));
    per_line(state, [&](std::string_view t) { return re.found_in(t); });
}
BENCHMARK(BM_Lines_Re2Folded_Uuid);

void BM_Lines_Re2_Grep(benchmark::State& state) {
    // Compiled without a case argument; it matches the Hangup message, which is one of the seven
    // session messages and ends with [NORMAL_CLEARING].
    const Regex re = std::get<Regex>(Regex::compile("Hangup .* \\[NORMAL_CLEARING\\]"));
    per_line(state, [&](std::string_view t) { return re.found_in(t); });
}
BENCHMARK(BM_Lines_Re2_Grep);

// Several needles (the -u values, or the legs --related found). Up to kMaxScans the matcher
// runs one scan per needle, beyond it the automaton; OneMatcherPerUuid shows what the scans
// would cost past that point.

std::vector<std::string> absent_uuids(int n) {
    // The fixed seed 7 makes the list for n a prefix of the list for any larger n, for example
    // absent_uuids(8) is the first eight of absent_uuids(9), so each step up in count adds needles
    // and changes none.
    std::mt19937_64 rng(7);
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(random_uuid(rng));
    return v;
}

void BM_Buffer_Matcher_Uuids(benchmark::State& state) {
    const NeedleMatcher m = matcher(absent_uuids(static_cast<int>(state.range(0))));
    whole_buffer(state, [&](std::string_view t) { return m.found_in(t); });
}
BENCHMARK(BM_Buffer_Matcher_Uuids)->Arg(2)->Arg(8)->Arg(9)->Arg(200);

void BM_Lines_Matcher_Uuids(benchmark::State& state) {
    const NeedleMatcher m = matcher(absent_uuids(static_cast<int>(state.range(0))));
    per_line(state, [&](std::string_view t) { return m.found_in(t); });
}
BENCHMARK(BM_Lines_Matcher_Uuids)->Arg(2)->Arg(4)->Arg(8)->Arg(9)->Arg(20)->Arg(200);

void BM_Lines_OneMatcherPerUuid(benchmark::State& state) {
    std::vector<NeedleMatcher> ms;
    // Each matcher holds one needle; any_of stops at the first hit, but with absent needles every
    // matcher scans every line, so cost grows with the count.
    for (const auto& u : absent_uuids(static_cast<int>(state.range(0)))) ms.push_back(matcher({u}));
    per_line(state, [&](std::string_view t) {
        return std::any_of(ms.begin(), ms.end(), [&](const auto& m) { return m.found_in(t); });
    });
}
BENCHMARK(BM_Lines_OneMatcherPerUuid)->Arg(9)->Arg(12)->Arg(16)->Arg(20);

void BM_Lines_Re2Alternation_Uuids(benchmark::State& state) {
    std::string pattern;
    for (const auto& u : absent_uuids(static_cast<int>(state.range(0)))) {
        // The first UUID has no leading bar, so two UUIDs give "u1|u2".
        pattern += (pattern.empty() ? "" : "|") + u;
    }
    const Regex re = std::get<Regex>(Regex::compile(pattern, Regex::Case::Insensitive));
    per_line(state, [&](std::string_view t) { return re.found_in(t); });
}
BENCHMARK(BM_Lines_Re2Alternation_Uuids)->Arg(2)->Arg(20)->Arg(200);

}  // namespace
