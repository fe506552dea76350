/*
 * Tests that RecordSplitter breaks each decoded log line into record pieces and marks a piece as
 * cut when a write-buffer limit is reached. split_all feeds lines in order to one splitter, the
 * same way a file reader does. For each line it passes the decoded text, the byte length as
 * written plus one for the line feed, the parsed line kind, and raw offsets taken from the
 * decode's widenings. Because of this, byte counts carry across continuation lines. The cases show
 * where the cut falls, counted in bytes as written, and which glued records start a new piece.
 */
#include "core/entry/record_splitter.h"

#include <gtest/gtest.h>

#include "core/decode.h"

#include <string>
#include <vector>

namespace tessly::core {
namespace {

const std::string kU1 = "5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e";
const std::string kU2 = "0c5e1d9b-3c1a-4b6f-8e2d-7a9b8c7d6e5f";
const std::string kTs1 = "2024-03-01 10:00:00.123456";
const std::string kTs2 = "2024-03-01 10:00:01.000000";
// A UUID and message with no timestamp. The cases split it off only where the byte count has
// reached the cut, unlike a timestamped record, which is split wherever it is glued.
const std::string kGlued = kU2 + " EXECUTE [depth=0] sofia/x answer()";

std::string full(const std::string& uuid, const std::string& ts, const std::string& message) {
    // The full line shape is UUID, timestamp, level, source and message; timestamped() is the same
    // without the leading UUID.
    return uuid + " " + ts + " [DEBUG] sofia.c:100 " + message;
}
std::string timestamped(const std::string& ts, const std::string& message) {
    return ts + " [INFO] switch_core.c:1 " + message;
}
// A full line padded with "a" to exactly `length` bytes.
std::string full_of_length(std::size_t length) {
    // With an empty message this is just the header, and resize pads with 'a' or truncates, so the
    // result is exactly `length` bytes.
    std::string line = full(kU1, kTs1, "");
    line.resize(length, 'a');
    return line;
}

// A full line holding a Latin-1 caller name (each accented letter one byte, U+FFFD once
// decoded), padded with "a" to exactly `length` bytes as written.
std::string latin1_of_length(std::size_t length) {
    // Each Latin-1 byte decodes to more bytes than it has as written, so these lines check that
    // the splitter counts written bytes through RawOffsets, not decoded ones.
    std::string line = full(kU1, kTs1, "Caller-Name: Fran\xe7ois Jos\xe9 Mu\xf1oz ");
    line.resize(length, 'a');
    return line;
}

std::string decoded(const std::string& bytes) {
    std::string storage;
    // The returned text may view into storage, so it is copied into a std::string before storage
    // is destroyed.
    return std::string(decode_line(bytes, storage).text);
}

// The pieces of each line, given as written and decoded as a file reader does, in turn, as
// "text" or "text|cut" per piece.
std::vector<std::vector<std::string>> split_all(RecordSplitter& splitter,
                                                const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    // storage must outlive `line`, which may view into it, until split has run on that line.
    std::string storage;
    std::vector<Widening> widenings;
    for (const std::string& bytes : lines) {
        const std::string_view line = decode_line(bytes, storage, &widenings).text;
        auto& pieces = out.emplace_back();
        // The +1 counts the line feed that ended the line in the file. For example, a 1000-byte
        // line gives 1001, and 1046 more bytes bring the count to 2047, where kGlued is split off.
        for (const RecordPiece& p :
             splitter.split(line, bytes.size() + 1, parse_line(line).kind, RawOffsets(widenings)))
            pieces.push_back(std::string(p.text) + (p.truncated ? "|cut" : ""));
    }
    return out;
}

TEST(RecordSplitter, CutsGluedRecordsWhereTheyBegin) {
    // A 2047-byte full line. A record glued right after it is split off, while kGlued starting at
    // byte 2046 (the full_of_length(2046) case) is not, and that whole line is marked cut instead.
    const std::string at_cut = full_of_length(2047);
    const std::string first = timestamped(kTs1, "hello ");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::vector<std::string>> pieces;
    };
    // The last case shows that a timestamped line resets the carried count. After it, 1046 bytes
    // plus kGlued stay one uncut piece.
    const Case cases[] = {
        {"a line of one record", {full(kU1, kTs1, "hi")}, {{full(kU1, kTs1, "hi")}}},
        {"a record cut at its 2047th byte with the next glued after it",
         {at_cut + kGlued},
         {{at_cut + "|cut", kGlued}}},
        {"the cut two bytes late", {at_cut + "xx" + kGlued}, {{at_cut + "xx|cut", kGlued}}},
        {"a line that reaches the cut without a glued record is cut",
         {full_of_length(2046) + kGlued},
         {{full_of_length(2046) + kGlued + "|cut"}}},
        {"a timestamped record glued anywhere",
         {first + timestamped(kTs2, "world")},
         {{first, timestamped(kTs2, "world")}}},
        {"a UUID and blank before the glued timestamp belong to the glued record",
         {first + full(kU2, kTs2, "world")},
         {{first, full(kU2, kTs2, "world")}}},
        {"a full line's own timestamp is not a glued record",
         {full(kU1, kTs1, "a") + full(kU2, kTs2, "b")},
         {{full(kU1, kTs1, "a"), full(kU2, kTs2, "b")}}},
        {"the cut carried over a continuation line (1000 bytes and a line feed before)",
         {full_of_length(1000), std::string(1046, 'b') + kGlued},
         {{full_of_length(1000)}, {std::string(1046, 'b') + "|cut", kGlued}}},
        // The buffer counts bytes as written, not the three bytes of each U+FFFD.
        {"a record with Latin-1 bytes cut at its 2047th byte",
         {latin1_of_length(2047) + kGlued},
         {{decoded(latin1_of_length(2047)) + "|cut", kGlued}}},
        {"the cut carried over a line with Latin-1 bytes",
         {latin1_of_length(1000), std::string(1046, 'b') + kGlued},
         {{decoded(latin1_of_length(1000))}, {std::string(1046, 'b') + "|cut", kGlued}}},
        {"the cut after a glued record with Latin-1 bytes",
         {latin1_of_length(2047) + latin1_of_length(2047) + kGlued},
         {{decoded(latin1_of_length(2047)) + "|cut", decoded(latin1_of_length(2047)) + "|cut",
           kGlued}}},
        {"a timestamped line ends the record in progress",
         {full_of_length(1000), timestamped(kTs2, "x"), std::string(1046, 'b') + kGlued},
         {{full_of_length(1000)}, {timestamped(kTs2, "x")}, {std::string(1046, 'b') + kGlued}}},
    };
    for (const Case& c : cases) {
        // A fresh splitter per case, so no byte count carries from one case into the next.
        RecordSplitter splitter;
        EXPECT_EQ(split_all(splitter, c.lines), c.pieces) << c.what;
    }
}

TEST(RecordSplitter, ResetForgetsTheRecordInProgress) {
    RecordSplitter splitter;
    // 1001 is the 1000 bytes plus a line feed. Without reset, the 1046-byte line below would reach
    // 2047 and be split at kGlued, as in the carried-over case above.
    splitter.split(full_of_length(1000), 1001, LineKind::Full);
    splitter.reset();
    const std::string line = std::string(1046, 'b') + kGlued;
    EXPECT_EQ(split_all(splitter, {line}), (std::vector<std::vector<std::string>>{{line}}));
}

}  // namespace
}  // namespace tessly::core
