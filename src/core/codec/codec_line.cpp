/*
 * Classifies one codec negotiation line. It drops an "Audio Codec Compare " or "Video Codec
 * Compare " prefix, then reads either a "[a]/[b]" pair as a comparison or one bracketed token
 * followed by an outcome phrase. Each token goes through parse_codec_desc with the caller's media,
 * and a refused token's error is carried in CodecUnrecognized.
 */
#include "core/codec/codec_line.h"

namespace tessly::core {

namespace {

constexpr auto npos = std::string_view::npos;

}  // namespace

CodecLine parse_codec_line(std::string_view line, MediaKind media) {
    // Both prefixes are 20 characters long, so removing 20 drops exactly the matched one. The
    // prefix's word is not compared with media.
    if (line.size() > 19 &&
        (line.starts_with("Audio Codec Compare ") || line.starts_with("Video Codec Compare "))) {
        line.remove_prefix(20);
    }
    if (!line.starts_with('[')) return CodecUnrecognized{};
    line.remove_prefix(1);

    // "[A]/[B]" gives the tokens "A" and "B"; every trailing ']' is stripped from the second.
    const std::size_t pair = line.find("]/[");
    if (pair != npos) {
        std::string_view second = line.substr(pair + 3);
        while (second.ends_with(']')) second.remove_suffix(1);
        auto a = parse_codec_desc(line.substr(0, pair), media);
        if (auto* error = std::get_if<CodecError>(&a)) return CodecUnrecognized{*error};
        auto b = parse_codec_desc(second, media);
        if (auto* error = std::get_if<CodecError>(&b)) return CodecUnrecognized{*error};
        return CodecComparison{std::move(std::get<CodecDesc>(a)),
                               std::move(std::get<CodecDesc>(b))};
    }

    const std::size_t close = line.find(']');
    if (close == npos) return CodecUnrecognized{};
    const std::string_view outcome = line.substr(close + 1);
    enum class Outcome { NotSaved, NearMatch, Match };
    Outcome kind;
    // The outcome phrases are looked for anywhere after the first ']', not only right after it.
    if (outcome.find("was not saved") != npos) {
        kind = Outcome::NotSaved;
    } else if (outcome.find("near-match") != npos) {
        kind = Outcome::NearMatch;
    } else if (outcome.find("is saved as a match") != npos) {
        kind = Outcome::Match;
    } else {
        // A bracketed line with no known phrase carries no error, unlike one whose token was
        // refused.
        return CodecUnrecognized{};
    }
    auto parsed = parse_codec_desc(line.substr(0, close), media);
    if (auto* error = std::get_if<CodecError>(&parsed)) return CodecUnrecognized{*error};
    CodecDesc codec = std::move(std::get<CodecDesc>(parsed));
    switch (kind) {
        case Outcome::NotSaved:
            return CodecNotSaved{std::move(codec)};
        case Outcome::NearMatch:
            return CodecNearMatch{std::move(codec)};
        case Outcome::Match:
            break;
    }
    return CodecMatch{std::move(codec)};
}

}  // namespace tessly::core
