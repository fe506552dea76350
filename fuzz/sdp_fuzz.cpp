// Feeds arbitrary bytes to the SDP parser and the summary built on it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/sdp/sdp_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto summary = tessly::core::summarize_sdp(text)) {
        tessly::core::sdp_codec_names(*summary);
        tessly::core::sdp_summary_lines(*summary);
    }
    return 0;
}
