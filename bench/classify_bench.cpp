// Throughput of message classification. The messages are the primary messages of a log file
// named by TESSLY_BENCH_LOG (for example one written by loggen); without it, a built-in mix of
// typical FreeSWITCH messages.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/line.h"
#include "core/message/classify.h"

namespace {

// Adjacent string literals are joined at compile time, so each element is one whole message, 24 in
// all; this mix stands in whenever the environment variable is unset or the file yields no usable
// message.
std::vector<std::string> builtin_messages() {
    return {
        "EXECUTE [depth=0] sofia/internal/1001@10.0.0.5 set(call_direction=outbound)",
        "EXECUTE [depth=0] sofia/internal/1001@10.0.0.5 bridge(user/1002@10.0.0.5)",
        "Dialplan: sofia/internal/1001@10.0.0.5 Regex (PASS) [local] destination_number(1002) =~ "
        "/^(10[01][0-9])$/ break=on-false",
        "Processing 1001 <1001>->1002 in context default",
        "Channel-State: [CS_EXECUTE]",
        "variable_sip_from_user: [1001]",
        "Audio Codec Compare [PCMU:0:8000:20:64000:1]/[opus:116:48000:20:0:2]",
        "Audio Codec Compare [PCMU:0:8000:20:64000:1] is saved as a match",
        "(sofia/internal/1001@10.0.0.5) State Change CS_INIT -> CS_ROUTING",
        "Callstate Change DOWN -> RINGING",
        "New Channel sofia/internal/1001@10.0.0.5 [5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e]",
        "Hangup sofia/internal/1001@10.0.0.5 [CS_EXECUTE] [NORMAL_CLEARING]",
        "AUDIO RTP [sofia/internal/1001@10.0.0.5] 10.0.0.5 port 16384 -> 10.0.0.9 port 4000 codec: "
        "0 "
        "ms: 20",
        "sofia/internal/1001@10.0.0.5 receiving invite from 10.0.0.9:5060 version: 1.10.9 call-id: "
        "a84b4c76e66710@10.0.0.9",
        "Remote SDP:",
        "RECV DTMF 5:2000",
        "SET sofia/internal/1001@10.0.0.5 [hangup_after_bridge]=[true]",
        "Channel [sofia/internal/1001@10.0.0.5] has been answered",
        "Originate Resulted in Success: [sofia/internal/1002@10.0.0.7] Peer UUID: "
        "0c5e1d9b-3c1a-4b6f-8e2d-7a9b8c7d6e5f",
        "Sending BYE to sofia/internal/1002@10.0.0.7",
        "Event Socket Command from ::1:53344: api show channels",
        "Add Profile internal: 10.0.0.5 port 5060 is now listening",
        "Cannot open file /usr/share/freeswitch/sounds/en/us/callie/ivr/8000/ivr-hello.wav",
        "sofia/internal/1001@10.0.0.5 SOFIA EXCHANGE_MEDIA",
    };
}

// When the file cannot be opened, the first getline fails at once, nothing is collected, and the
// empty result falls back to the built-in mix at the return.
std::vector<std::string> load_messages() {
    const char* path = std::getenv("TESSLY_BENCH_LOG");
    if (path == nullptr) return builtin_messages();
    std::vector<std::string> messages;
    std::ifstream in(path);
    std::string line;
    // The size test runs before each read, so at most 200000 messages are kept; skipped lines do
    // not count toward that cap, so a file with many continuation lines is read further than
    // 200000 lines.
    while (messages.size() < 200000 && std::getline(in, line)) {
        const auto parsed = tessly::core::parse_line(line);
        // Only these three line kinds carry a primary message; every other kind is left out of the
        // sample.
        if (parsed.kind == tessly::core::LineKind::Full ||
            parsed.kind == tessly::core::LineKind::Timestamped ||
            parsed.kind == tessly::core::LineKind::UuidPrefixed) {
            // Each element is a std::string built from the parsed message, so the vector owns its
            // text and does not depend on `line`, which the next getline overwrites.
            messages.emplace_back(parsed.message);
        }
    }
    return messages.empty() ? builtin_messages() : messages;
}

// Loading and the byte total happen before the timed loop, so file reading is not measured; only
// classify over the in-memory messages is.
void BM_Classify(benchmark::State& state) {
    const auto messages = load_messages();
    std::size_t bytes = 0;
    for (const auto& m : messages) bytes += m.size();
    for (auto _ : state) {
        for (const auto& m : messages) benchmark::DoNotOptimize(tessly::core::classify(m));
    }
    // Items are messages classified, for example 24 built-in messages over 1000 iterations report
    // 24000 items; bytes count message text only.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * messages.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Classify);

}  // namespace
