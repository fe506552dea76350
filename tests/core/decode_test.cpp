/*
 * Checks `decode_line`, which returns a line's text without one trailing line feed and with each
 * maximal ill-formed UTF-8 subpart replaced by U+FFFD. It also returns a status with the offset of
 * the first bad byte that decides it. The table shows that sequences cut short only at the line's
 * end, or before a glued timestamp or UUID, give Truncated; any other bad byte gives Invalid.
 * Widenings record where replacement made the text longer, and `RawOffsets` maps offsets between
 * decoded text and the bytes as written. `valid_utf8_prefix` is checked on its own.
 */
#include "core/decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessly::core::decode_line;
using tessly::core::LineDecoding;
using tessly::core::RawOffsets;
using tessly::core::valid_utf8_prefix;
using tessly::core::Widening;
using Status = LineDecoding::Status;

struct Case {
    const char* name;
    std::string bytes;
    std::string text;
    LineDecoding decoding;
};

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

class DecodeLine : public ::testing::TestWithParam<Case> {};

// For example, "abc\xE2\x82\n" has 5 bytes written; its text "abc" plus one replacement is 6 long.
// So `raw_of(6)` must give 5 and `decoded_of(5)` must give 6.
TEST_P(DecodeLine, ReplacesMaximalSubparts) {
    const Case& c = GetParam();
    std::string storage;
    std::vector<Widening> widenings;
    const auto got = decode_line(c.bytes, storage, &widenings);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.decoding, c.decoding);
    // Measured back through the widenings, the text is as long as the line was written.
    const std::size_t written = c.bytes.size() - (c.bytes.ends_with('\n') ? 1 : 0);
    EXPECT_EQ(RawOffsets(widenings).raw_of(got.text.size()), written);
    EXPECT_EQ(RawOffsets(widenings).decoded_of(written), got.text.size());
}

TEST(RawOffsets, MapsTextOffsetsToBytesAsWritten) {
    std::string storage;
    std::vector<Widening> widenings;
    // "Jos\xE9 Mu\xF1oz": each Latin-1 letter is one byte written, three decoded.
    decode_line("Jos\xE9 Mu\xF1oz", storage, &widenings);
    // Each one-byte bad sequence becomes three bytes of text, so every offset after it shifts by
    // 2, and after two of them by 4.
    const RawOffsets offsets(widenings);
    EXPECT_EQ(offsets.raw_of(3), 3u);   // the first replacement begins
    EXPECT_EQ(offsets.raw_of(7), 5u);   // "M"
    EXPECT_EQ(offsets.raw_of(13), 9u);  // "z"
    EXPECT_EQ(offsets.decoded_of(5), 7u);
    EXPECT_EQ(offsets.decoded_of(4), 6u);     // " " right after the first replacement
    EXPECT_EQ(RawOffsets().raw_of(42), 42u);  // valid text: the identity
}

// Bytes that can never lead, such as "\xC0" or "\xF5", each become one replacement, as does every
// stray continuation byte. That is why "Overlong" gives two and "AboveMax" four.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeLine,
    ::testing::Values(
        Case{"Ascii", "hello\n", "hello", {}},
        Case{"KeepsCarriageReturn", "a=sendrecv\r\n", "a=sendrecv\r", {}},
        Case{"OnlyOneLineFeedDropped", "x\n\n", "x\n", {}}, Case{"Empty", "", "", {}},
        Case{"MultiByte",
             "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x9E\n",
             "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\x9E",
             {}},
        Case{"CutShortAtEnd", "abc\xE2\x82\n", "abc" + R, {Status::Truncated, 3}},
        // Records cut by the write buffer with the next one glued on.
        Case{"CutBeforeGluedTimestamp",
             "ab\xF0\x9F\x93"
             "2024-03-05 14:07:09.123456 [INFO] x\xC3",
             "ab" + R + "2024-03-05 14:07:09.123456 [INFO] x" + R,
             {Status::Truncated, 2}},
        Case{"CutBeforeGluedUuid",
             "a\xC3"
             "1a1a7a92-41c3-11ea-8bcf-19b77f1959ca EXECUTE",
             "a" + R + "1a1a7a92-41c3-11ea-8bcf-19b77f1959ca EXECUTE",
             {Status::Truncated, 1}},
        // Latin-1 letters: lead bytes of UTF-8 followed by plain text.
        Case{"Latin1", "Jos\xE9 Mu\xF1oz", "Jos" + R + " Mu" + R + "oz", {Status::Invalid, 3}},
        Case{"CutShortMidLine",
             "ab\xF0\x9F\x93"
             "cd",
             "ab" + R + "cd",
             {Status::Invalid, 2}},
        Case{"InvalidByte", "hello\xFFworld", "hello" + R + "world", {Status::Invalid, 5}},
        Case{"InvalidAfterCut",
             "a\xE2\x82"
             "2024-03-05 14:07:09.123456 [INFO] b\x80",
             "a" + R + "2024-03-05 14:07:09.123456 [INFO] b" + R,
             {Status::Invalid, 38}},
        Case{"LoneContinuation", "\x80\x80x", R + R + "x", {Status::Invalid, 0}},
        Case{"Overlong", "\xC0\xAF", R + R, {Status::Invalid, 0}},
        // E0 needs A0..BF next: E0 alone is cut short (mid-line), the 80 cannot continue.
        Case{"E0ThenLowContinuation", "\xE0\x80\x80", R + R + R, {Status::Invalid, 0}},
        Case{"Surrogate", "\xED\xA0\x80", R + R + R, {Status::Invalid, 0}},
        Case{"AboveMax", "\xF4\x90\x80\x80", R + R + R + R, {Status::Invalid, 0}},
        Case{"F5NeverLeads", "z\xF5", "z" + R, {Status::Invalid, 1}},
        Case{"CutThenValid", "\xE2\x82\xE2\x82\xAC", R + "\xE2\x82\xAC", {Status::Invalid, 0}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// With no bad byte, the text is a view into the input itself with the line feed cut off, and
// `storage` is used only when replacements are needed.
TEST(DecodeLine, ValidTextIsNotCopied) {
    const std::string bytes = "2020-01-28 11:41:20.059168 [DEBUG] a.c:1 \xC3\xA9t\xC3\xA9\n";
    std::string storage;
    const auto got = decode_line(bytes, storage);
    EXPECT_EQ(got.text.data(), bytes.data());
    EXPECT_TRUE(storage.empty());
}

// The result is the length of the longest valid prefix. A sequence cut short at the end counts as
// ill-formed, so 40 is returned rather than 42, and only the complete euro sign brings it to 43.
TEST(ValidUtf8Prefix, StopsAtFirstIllFormedByteIncludingACutEnd) {
    EXPECT_EQ(valid_utf8_prefix("0123456789abcdef0123456789"), 26u);
    const std::string long_ascii(40, 'a');
    EXPECT_EQ(valid_utf8_prefix(long_ascii + "\xFF" + long_ascii), 40u);
    EXPECT_EQ(valid_utf8_prefix(long_ascii + "\xE2\x82"), 40u);
    EXPECT_EQ(valid_utf8_prefix(long_ascii + "\xE2\x82\xAC"), 43u);
}

}  // namespace
