// Cost of summarising one SDP body as FreeSWITCH logs it after "Local SDP".
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/sdp/sdp_summary.h"

namespace {

using tessly::core::SdpBlock;

// A local-direction SDP block built once, before any timing, so its construction never counts in
// the loops. It offers six audio payload types (9 0 8 18 101 13), each with an rtpmap line; 18 and
// 101 also carry fmtp lines.
const SdpBlock kOffer{tessly::core::SdpDirection::Local,
                      {
                          "v=0",
                          "o=FreeSWITCH 1736000000 1736000001 IN IP4 192.0.2.10",
                          "s=FreeSWITCH",
                          "c=IN IP4 192.0.2.10",
                          "t=0 0",
                          "m=audio 24600 RTP/AVP 9 0 8 18 101 13",
                          "a=rtpmap:9 G722/8000",
                          "a=rtpmap:0 PCMU/8000",
                          "a=rtpmap:8 PCMA/8000",
                          "a=rtpmap:18 G729/8000",
                          "a=fmtp:18 annexb=no",
                          "a=rtpmap:101 telephone-event/8000",
                          "a=fmtp:101 0-16",
                          "a=rtpmap:13 CN/8000",
                          "a=ptime:20",
                          "a=sendrecv",
                      }};

// Counts each line plus one byte for the line feed it would end with in the log. For the sixteen
// lines of kOffer, that is their character total plus 16.
std::size_t bytes_of(const SdpBlock& b) {
    std::size_t n = 0;
    for (const auto& l : b.lines) n += l.size() + 1;
    return n;
}

// Times parse_sdp_block alone on the same block each iteration. DoNotOptimize keeps the unused
// summary from being optimised away.
void BM_ParseSdpBlock(benchmark::State& state) {
    for (auto _ : state) {
        auto summary = tessly::core::parse_sdp_block(kOffer);
        benchmark::DoNotOptimize(summary);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes_of(kOffer)));
}
BENCHMARK(BM_ParseSdpBlock);

void BM_SdpSummaryLines(benchmark::State& state) {
    // Parsed once outside the timed loop, so only sdp_summary_lines is measured. The dereference
    // relies on kOffer parsing to a value.
    auto summary = tessly::core::parse_sdp_block(kOffer);
    for (auto _ : state) {
        auto lines = tessly::core::sdp_summary_lines(*summary);
        benchmark::DoNotOptimize(lines);
    }
    // Reports the raw SDP size rather than the summary's size, so the two benchmarks' bytes per
    // second are on the same scale.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes_of(kOffer)));
}
BENCHMARK(BM_SdpSummaryLines);

}  // namespace
