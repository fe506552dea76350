/*
 * Tests EntrySkimmer, which holds an entry's pieces while a gate checks them for search terms, so
 * an entry lacking a term can be passed over without being built. begin takes the gate, the first
 * line and its parse, its line number and whether it was truncated, and returns false when that
 * line already holds every term, leaving the skimmer inactive. Each take then reports Kept while a
 * term is still missing, Complete once the last term is found and the held pieces must be built
 * into an entry, or Ended when the piece starts a new entry. After Complete or Ended the skimmer
 * is inactive.
 */
#include "core/entry/entry_skimmer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessly::core {
namespace {

const std::string kU1 = "5b4b6f8a-8f3e-4e8f-9f1d-2c0a1b2c3d4e";
const std::string kU2 = "0c5e1d9b-3c1a-4b6f-8e2d-7a9b8c7d6e5f";
const std::string kStart = kU1 + " 2024-03-01 10:00:00.123456 [DEBUG] sofia.c:1 CHANNEL_DATA:";

// Terms are plain substrings.
class SubstringGate final : public EntryGate {
  public:
    explicit SubstringGate(std::vector<std::string> terms) : terms_(std::move(terms)) {}
    // One bit per term, so two terms give the mask 0b11.
    std::uint32_t terms() const override { return (1u << terms_.size()) - 1; }
    // Only terms whose bit is still set in missing are searched, and the bits of those found in
    // this line are returned.
    std::uint32_t found(std::string_view line, std::uint32_t missing) const override {
        std::uint32_t hit = 0;
        for (std::size_t i = 0; i < terms_.size(); ++i)
            if ((missing >> i & 1u) && line.find(terms_[i]) != std::string_view::npos)
                hit |= 1u << i;
        return hit;
    }

  private:
    std::vector<std::string> terms_;
};

using Step = EntrySkimmer::Step;

Step take(EntrySkimmer& skimmer, const std::string& piece, bool truncated = false) {
    return skimmer.take(piece, parse_line(piece), truncated);
}

TEST(EntrySkimmer, AnEntryHoldingEveryTermAtOnceIsNotSkimmed) {
    const SubstringGate gate({"CHANNEL", "sofia"});
    EntrySkimmer skimmer;
    // kStart holds both "CHANNEL" and "sofia", so every term is found on the first line and
    // nothing is skimmed.
    EXPECT_FALSE(skimmer.begin(gate, kStart, parse_line(kStart), 7, false));
    EXPECT_FALSE(skimmer.active());
}

TEST(EntrySkimmer, DecidesWhereTheEntryEndsAndWhetherItIsWanted) {
    const SubstringGate gate({"needle"});
    struct Case {
        const char* what;
        std::string piece;
        Step step;
    };
    // A line that starts another entry (another channel's line, an EXECUTE of the same channel, a
    // timestamped record) gives Ended even though it holds the term; only a line that continues
    // the entry, such as one with the same UUID, can complete it.
    const Case cases[] = {
        {"a plain line without the term", "Caller-Caller-ID-Name: [Bob]", Step::Kept},
        {"a blank line", "", Step::Kept},
        {"a line of the same channel", kU1 + " variable_x: [y]", Step::Kept},
        {"a plain line with the term", "variable_x: [needle]", Step::Complete},
        {"another channel's line", kU2 + " needle", Step::Ended},
        {"an EXECUTE of the same channel", kU1 + " EXECUTE [depth=0] sofia/x needle()",
         Step::Ended},
        {"a record of its own", "2024-03-01 10:00:01.000000 [INFO] a.c:1 needle", Step::Ended},
    };
    for (const Case& c : cases) {
        // A fresh skimmer per case, since Complete and Ended leave it inactive.
        EntrySkimmer skimmer;
        ASSERT_TRUE(skimmer.begin(gate, kStart, parse_line(kStart), 7, true));
        EXPECT_EQ(take(skimmer, c.piece), c.step) << c.what;
        EXPECT_EQ(skimmer.active(), c.step == Step::Kept) << c.what;
    }
}

TEST(EntrySkimmer, KeepsThePiecesAsReadForTheEntryToBeBuilt) {
    const SubstringGate gate({"needle", "haystack"});
    EntrySkimmer skimmer;
    ASSERT_TRUE(skimmer.begin(gate, kStart, parse_line(kStart), 7, true));
    EXPECT_EQ(take(skimmer, "a haystack"), Step::Kept);
    EXPECT_EQ(take(skimmer, ""), Step::Kept);
    EXPECT_EQ(take(skimmer, "a needle", true), Step::Complete);
    std::vector<std::pair<std::string, bool>> pieces;
    skimmer.for_each_piece([&](const RecordPiece& p) { pieces.emplace_back(p.text, p.truncated); });
    // The first line comes first with its own flag, and each later piece keeps the truncated flag
    // it was taken with.
    EXPECT_EQ(pieces, (std::vector<std::pair<std::string, bool>>{
                          {kStart, true}, {"a haystack", false}, {"", false}, {"a needle", true}}));
    // line_number is the first line's number as given to begin, not that of the last piece.
    EXPECT_EQ(skimmer.line_number(), 7u);
    EXPECT_EQ(skimmer.piece_count(), 4u);
}

TEST(EntrySkimmer, AVeryLargeEntryIsBuiltRatherThanHeld) {
    const SubstringGate gate({"needle"});
    EntrySkimmer skimmer;
    ASSERT_TRUE(skimmer.begin(gate, kStart, parse_line(kStart), 1, false));
    // Sixteen 64 KiB pieces make 1 MiB, which with the first line passes the held-size limit, so
    // take returns Complete without the term ever appearing.
    const std::string line(64 * 1024, 'x');
    Step step = Step::Kept;
    int lines = 0;
    while (step == Step::Kept && lines < 100) {
        step = take(skimmer, line);
        ++lines;
    }
    EXPECT_EQ(step, Step::Complete);
    EXPECT_EQ(lines, 16);  // the first line and 16 of 64 KiB: past 1 MiB
}

}  // namespace
}  // namespace tessly::core
