// Codec negotiation messages ("Audio Codec Compare [PCMU:0:8000:20:64000:1]/[...]", "... is
// saved as a match"): the first byte picks audio or video, the rest is the message. Every codec
// read has a name and renders; the whole text is also read as one token.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/codec/codec_line.h"
#include "fuzz_check.h"

using tessly::fuzz::check;
using namespace tessly::core;

namespace {

void rendered(const CodecDesc& codec) {
    check(!codec.name.empty());
    check(!display(codec).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const MediaKind media = (data[0] & 1) ? MediaKind::Video : MediaKind::Audio;
    const std::string_view line = tessly::fuzz::text_of(data + 1, size - 1);

    const CodecLine parsed = parse_codec_line(line, media);
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CodecComparison>) {
                rendered(value.first);
                rendered(value.second);
            } else if constexpr (std::is_same_v<T, CodecUnrecognized>) {
                if (value.error) check(!describe(*value.error).empty());
            } else {
                rendered(value.codec);
            }
        },
        parsed);
    check(parse_codec_line(line, media) == parsed);

    // The whole text as one token.
    const auto token = parse_codec_desc(line, media);
    if (const auto* codec = std::get_if<CodecDesc>(&token)) {
        rendered(*codec);
    } else {
        check(!describe(std::get<CodecError>(token)).empty());
    }
    return 0;
}
