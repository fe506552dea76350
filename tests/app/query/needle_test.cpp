#include "app/query/needle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using tessly::app::NeedleMatcher;

NeedleMatcher build(std::vector<std::string> needles) {
    auto built = NeedleMatcher::build(needles);
    if (auto* error = std::get_if<std::string>(&built)) ADD_FAILURE() << *error;
    return std::get<NeedleMatcher>(std::move(built));
}

// The same set padded with needles that never occur, so that it is searched by the
// automaton rather than by one scan per needle.
std::vector<std::string> padded(std::vector<std::string> needles) {
    while (needles.size() <= NeedleMatcher::kMaxScans) needles.push_back("\x01\x02");
    return needles;
}

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// The plain definition: some needle equals some window of the text, ASCII letters folded;
// the earliest end of such a window, or npos.
std::size_t naive_first_end(const std::vector<std::string>& needles, std::string_view text) {
    std::size_t best = std::string_view::npos;
    for (const auto& n : needles) {
        for (std::size_t i = 0; i + n.size() <= text.size(); ++i) {
            bool same = true;
            for (std::size_t k = 0; k < n.size() && same; ++k)
                same = fold(text[i + k]) == fold(n[k]);
            if (same) best = std::min(best, i + n.size());
        }
    }
    return best;
}

bool naive_found(const std::vector<std::string>& needles, std::string_view text) {
    return naive_first_end(needles, text) != std::string_view::npos;
}

struct Case {
    std::vector<std::string> needles;
    std::string text;
    bool found;
};

TEST(NeedleMatcher, FixedCases) {
    const std::string uuid = "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d";
    const std::string line =
        "a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4d 2024-01-15 10:00:00.000001 "
        "[NOTICE] switch_channel.c:1104 New Channel sofia/internal/1000@pbx";
    const std::vector<Case> cases = {
        {{"INVITE"}, "Sending invite to sip:1000@pbx", true},
        {{"invite"}, "SENDING INVITE", true},
        {{"InViTe"}, "no such word", false},
        {{uuid}, line, true},
        {{"A0B1C2D3-E4F5-4A6B-8C7D-9E0F1A2B3C4D"}, line, true},
        {{"a0b1c2d3-e4f5-4a6b-8c7d-9e0f1a2b3c4e"}, line, false},
        {{"pbx"}, line, true},   // at the very end of a long text
        {{"a0b1"}, line, true},  // at the very start
        {{"x"}, "", false},
        {{"abc"}, "ab", false},
        // Only ASCII letters fold: É (C3 89) and é (C3 A9) differ, and '@' (40) is not '`' (60).
        {{"caf\xc3\xa9"}, "CAF\xc3\xa9", true},
        {{"caf\xc3\xa9"}, "caf\xc3\x89", false},
        {{"a@b"}, "A`B", false},
        {{"[x]"}, "{X}", false},
        // An empty needle occurs everywhere, also beside other needles.
        {{""}, "", true},
        {{"zzz", ""}, "abc", true},
        {{}, "anything", false},
        // Several needles.
        {{"abc", "def"}, "xxDEFxx", true},
        {{"abc", "def"}, "xxdexxab", false},
        {{"he", "she", "his", "hers"}, "USHERS", true},
        {{"abcd", "bce"}, "abce", true},  // found only through a failure link
        {{"abcd", "c"}, "abxc", true},
        {{"aaab", "aab"}, "aaaab", true},
        {{uuid, "0a1b2c3d-0000-4a6b-8c7d-9e0f1a2b3c4d"}, line, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build(c.needles).found_in(c.text), c.found)
            << "needles[0]=" << (c.needles.empty() ? "" : c.needles[0]) << " text=" << c.text;
        if (!c.needles.empty()) {
            EXPECT_EQ(build(padded(c.needles)).found_in(c.text), c.found)
                << "automaton, needles[0]=" << c.needles[0] << " text=" << c.text;
        }
        EXPECT_EQ(naive_found(c.needles, c.text), c.found) << "the table itself is wrong";
    }
}

// Random texts over a small alphabet (both cases, a non-ASCII byte, '-'), so that partial
// matches are frequent, at every length around the 16-byte blocks of the vector scan.
TEST(NeedleMatcher, AgreesWithNaiveSearch) {
    std::mt19937 rng(12345);
    const std::string alphabet = "aAbB-c\xe9";
    auto random_text = [&](std::size_t n) {
        std::string s(n, ' ');
        for (auto& ch : s) ch = alphabet[rng() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::string> needles;
        // One needle, a few (one scan each) or more (the automaton).
        const int count = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < count; ++i) needles.push_back(random_text(1 + rng() % 5));
        const NeedleMatcher m = build(needles);
        for (std::size_t len = 0; len < 70; len += 1 + rng() % 4) {
            const std::string text = random_text(len);
            ASSERT_EQ(m.found_in(text), naive_found(needles, text))
                << "needle " << needles[0] << " (+" << count - 1 << ") text " << text;
            ASSERT_EQ(m.first_end(text), naive_first_end(needles, text))
                << "needle " << needles[0] << " (+" << count - 1 << ") text " << text;
        }
    }
}

TEST(NeedleMatcher, LongNeedleAtEveryPosition) {
    const std::string needle = "Originate Resulted in Success: [sofia/gateway/trunk]";
    const NeedleMatcher m = build({needle});
    std::string upper = needle;
    for (auto& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    for (std::size_t pad = 0; pad < 40; ++pad) {
        std::string text = std::string(pad, '.') + upper + std::string(40 - pad, '.');
        EXPECT_TRUE(m.found_in(text)) << pad;
        text[pad + needle.size() - 1] = 'X';  // spoil the last byte only
        EXPECT_FALSE(m.found_in(text)) << pad;
    }
}

TEST(NeedleMatcher, RefusesAnOversizedAutomaton) {
    std::vector<std::string> needles;
    for (int i = 0; i < 200; ++i)
        needles.push_back(std::string(30000, static_cast<char>('a' + i % 26)));
    auto built = NeedleMatcher::build(needles);
    ASSERT_TRUE(std::holds_alternative<std::string>(built));
    EXPECT_NE(std::get<std::string>(built).find("more than the limit"), std::string::npos);
}

}  // namespace
