/*
 * Checks the codec token parser and the codec line parser against expected outcomes. `reason`
 * folds the parser's variant into one string, so a success and each error compare as text in a
 * single table. The first test walks that table. The other two feed whole lines to
 * `parse_codec_line` and compare the result with `CodecLine` values built from separately parsed
 * descriptions. Those lines are the four recognised shapes (comparison, not saved, near-match,
 * match) and lines that must come back unrecognised.
 */
#include "core/codec/codec_line.h"

#include <gtest/gtest.h>

namespace tessly::core {
namespace {

// `get_if` returns null when the result holds a `CodecDesc`, so `std::get` is reached only on
// success. For example, "PCMU:0:8000:20:64000:1" gives "ok: PCMU:0 8000Hz 20ms 64000b 1ch".
std::string reason(std::string_view token, MediaKind media) {
    auto result = parse_codec_desc(token, media);
    const auto* error = std::get_if<CodecError>(&result);
    return error ? describe(*error) : "ok: " + display(std::get<CodecDesc>(result));
}

TEST(CodecDesc, ParsesOrExplains) {
    const MediaKind a = MediaKind::Audio;
    const MediaKind v = MediaKind::Video;
    struct Case {
        std::string_view token;
        MediaKind media;
        std::string expected;
    };
    // Audio takes six fields, or seven where the fourth is dropped, as the "X" case shows; video
    // takes two. Any other count is reported with the count, and the empty token counts as 1
    // field. A leading "+" passes in a payload type but "+" alone fails as channels. 256 fails as
    // a payload type, and 4294967296, one above the largest 32-bit unsigned value, fails as a
    // bitrate.
    const Case cases[] = {
        {"PCMU:0:8000:20:64000:1", a, "ok: PCMU:0 8000Hz 20ms 64000b 1ch"},
        {"PCMU:0:8000:X:20:64000:1", a, "ok: PCMU:0 8000Hz 20ms 64000b 1ch"},
        {"opus:+116:48000:20:0:2", a, "ok: opus:116 48000Hz 20ms 0b 2ch"},
        {"H264:102", v, "ok: H264:102"},
        {"PCMU:0:8000:20:64000", a, "5 fields is not a audio codec token"},
        {"H264:102:90000", v, "3 fields is not a video codec token"},
        {"PCMU:0:8000:20:64000:1:1:1", a, "8 fields is not a audio codec token"},
        {"", v, "1 fields is not a video codec token"},
        {":0:8000:20:64000:1", a, "empty codec name"},
        {"PCMU:x:8000:20:64000:1", a, "non-numeric payload type"},
        {"PCMU:256:8000:20:64000:1", a, "non-numeric payload type"},
        {"PCMU:0:8000::64000:1", a, "non-numeric ptime"},
        {"PCMU:0:-8000:20:64000:1", a, "non-numeric clock rate"},
        {"PCMU:0:8000:20:4294967296:1", a, "non-numeric bitrate"},
        {"PCMU:0:8000:20:64000:+", a, "non-numeric channels"},
        // The first bad field in reading order decides.
        {"PCMU:x:8000:20:64000:y", a, "non-numeric payload type"},
    };
    // Streaming the token names the failing case in the message.
    for (const auto& c : cases) EXPECT_EQ(reason(c.token, c.media), c.expected) << c.token;
}

// `std::get` throws if the token fails to parse, so a broken description parser stops this test
// before any line is compared.
TEST(CodecLine, ReadsTheFourOutcomes) {
    const auto pcmu =
        std::get<CodecDesc>(parse_codec_desc("PCMU:0:8000:20:64000:1", MediaKind::Audio));
    const auto pcma =
        std::get<CodecDesc>(parse_codec_desc("PCMA:8:8000:20:64000:1", MediaKind::Audio));
    const auto g722 =
        std::get<CodecDesc>(parse_codec_desc("G722:9:8000:20:64000:1", MediaKind::Audio));

    EXPECT_EQ(
        parse_codec_line("Audio Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8:8000:20:64000:1]",
                         MediaKind::Audio),
        CodecLine(CodecComparison{pcmu, pcma}));
    // The "Audio Codec Compare" prefix is optional, and the extra closing brackets after the
    // second token do not stop a comparison.
    EXPECT_EQ(
        parse_codec_line("[PCMU:0:8000:20:64000:1]/[PCMA:8:8000:20:64000:1]]]", MediaKind::Audio),
        CodecLine(CodecComparison{pcmu, pcma}));
    // "was not saved" gives `CodecNotSaved` with or without "near-match" before it.
    EXPECT_EQ(parse_codec_line("Audio Codec Compare [G722:9:8000:20:64000:1] was not saved",
                               MediaKind::Audio),
              CodecLine(CodecNotSaved{g722}));
    EXPECT_EQ(
        parse_codec_line("Audio Codec Compare [G722:9:8000:20:64000:1] near-match was not saved",
                         MediaKind::Audio),
        CodecLine(CodecNotSaved{g722}));
    EXPECT_EQ(
        parse_codec_line("Audio Codec Compare [PCMU:0:8000:20:64000:1] is saved as a near-match",
                         MediaKind::Audio),
        CodecLine(CodecNearMatch{pcmu}));
    EXPECT_EQ(parse_codec_line("Audio Codec Compare [PCMU:0:8000:20:64000:1] is saved as a match",
                               MediaKind::Audio),
              CodecLine(CodecMatch{pcmu}));
    // The prefix is removed whatever the block's media is.
    const auto video =
        parse_codec_line("Audio Codec Compare [H264:102]/[VP8:96]", MediaKind::Video);
    // Asserted first so the `std::get` below cannot throw.
    ASSERT_TRUE(std::holds_alternative<CodecComparison>(video));
    EXPECT_EQ(display(std::get<CodecComparison>(video).second), "VP8:96");
}

// Trailing text, a missing or unclosed bracket, and an empty remainder after the prefix all give a
// plain `CodecUnrecognized`.
TEST(CodecLine, RefusesOtherLines) {
    const CodecLine plain = CodecUnrecognized{};
    EXPECT_EQ(
        parse_codec_line("Audio Codec Compare [PCMU:0:8000:20:64000:1] hello", MediaKind::Audio),
        plain);
    EXPECT_EQ(parse_codec_line("Audio Codec Compare PCMU", MediaKind::Audio), plain);
    EXPECT_EQ(parse_codec_line("Audio Codec Compare ", MediaKind::Audio), plain);
    EXPECT_EQ(parse_codec_line("[PCMU:0:8000:20:64000:1 was not saved", MediaKind::Audio), plain);
    // The second token has only two fields for audio. The line is still unrecognised, but it keeps
    // that token's parse error, checked below.
    const auto bad =
        parse_codec_line("Audio Codec Compare [PCMU:0:8000:20:64000:1]/[PCMA:8]", MediaKind::Audio);
    ASSERT_TRUE(std::holds_alternative<CodecUnrecognized>(bad));
    EXPECT_EQ(describe(*std::get<CodecUnrecognized>(bad).error),
              "2 fields is not a audio codec token");
}

}  // namespace
}  // namespace tessly::core
