#include "core/entry/record_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessly::core {
namespace {

const std::string kU1 = "5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e";
const std::string kU2 = "0c5e1d9b-3c1a-4b6f-8e2d-7a9b8c7d6e5f";
const std::string kTs1 = "2024-03-01 10:00:00.123456";
const std::string kTs2 = "2024-03-01 10:00:01.000000";
const std::string kGlued = kU2 + " EXECUTE [depth=0] sofia/x answer()";

std::string full(const std::string& uuid, const std::string& ts, const std::string& message) {
    return uuid + " " + ts + " [DEBUG] sofia.c:100 " + message;
}
std::string timestamped(const std::string& ts, const std::string& message) {
    return ts + " [INFO] switch_core.c:1 " + message;
}
// A full line padded with "a" to exactly `length` bytes.
std::string full_of_length(std::size_t length) {
    std::string line = full(kU1, kTs1, "");
    line.resize(length, 'a');
    return line;
}

// The pieces of each line in turn, as "text" or "text|cut" per piece.
std::vector<std::vector<std::string>> split_all(RecordSplitter& splitter,
                                                const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : lines) {
        auto& pieces = out.emplace_back();
        for (const RecordPiece& p : splitter.split(line, line.size() + 1, parse_line(line).kind))
            pieces.push_back(std::string(p.text) + (p.truncated ? "|cut" : ""));
    }
    return out;
}

TEST(RecordSplitter, CutsGluedRecordsWhereTheyBegin) {
    const std::string at_cut = full_of_length(2047);
    const std::string first = timestamped(kTs1, "hello ");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::vector<std::string>> pieces;
    };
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
        {"a timestamped line ends the record in progress",
         {full_of_length(1000), timestamped(kTs2, "x"), std::string(1046, 'b') + kGlued},
         {{full_of_length(1000)}, {timestamped(kTs2, "x")}, {std::string(1046, 'b') + kGlued}}},
    };
    for (const Case& c : cases) {
        RecordSplitter splitter;
        EXPECT_EQ(split_all(splitter, c.lines), c.pieces) << c.what;
    }
}

TEST(RecordSplitter, ResetForgetsTheRecordInProgress) {
    RecordSplitter splitter;
    splitter.split(full_of_length(1000), 1001, LineKind::Full);
    splitter.reset();
    const std::string line = std::string(1046, 'b') + kGlued;
    EXPECT_EQ(split_all(splitter, {line}), (std::vector<std::vector<std::string>>{{line}}));
}

}  // namespace
}  // namespace tessly::core
