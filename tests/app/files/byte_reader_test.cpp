#include "app/files/byte_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/files/long_line.h"

namespace {

using tessly::app::ByteInput;
using tessly::app::ByteReader;
using tessly::app::ReadResult;

// Bytes handed out `chunk` at a time, then the end, or a failure when
// `failure` is set.
class ScriptedInput final : public ByteInput {
  public:
    ScriptedInput(std::string bytes, std::size_t chunk, std::string failure = {})
        : bytes_(std::move(bytes)), chunk_(chunk), failure_(std::move(failure)) {}

    std::ptrdiff_t read(char* dst, std::size_t size, std::string& error) override {
        if (at_ == bytes_.size() && !failure_.empty()) {
            error = failure_;
            return -1;
        }
        const std::size_t n = std::min({size, chunk_, bytes_.size() - at_});
        std::memcpy(dst, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::ptrdiff_t>(n);
    }

  private:
    std::string bytes_;
    std::size_t chunk_;
    std::string failure_;
    std::size_t at_ = 0;
};

// What read_line gives until the end or an error: each line, "+" marking a
// cut one, and "!error" for a failure.
std::vector<std::string> lines_of(ByteReader& reader) {
    std::vector<std::string> out;
    for (;;) {
        const ReadResult r = reader.read_line();
        if (!r.ok()) {
            out.push_back("!" + *r.error);
            return out;
        }
        if (r.bytes.empty()) return out;
        out.push_back(std::string(r.bytes) + (r.cut ? "+" : ""));
    }
}

// A line longer than the longest the reader hands out whole comes in pieces,
// every byte kept, none ending inside a UTF-8 character; shorter lines are
// untouched, however the input arrives.
TEST(ByteReader, CutsLinesLongerThanTheLongestInPieces) {
    const std::string euro = "\xE2\x82\xAC";  // 3 bytes
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"fits", "12345678\nab\n", {"12345678\n", "ab\n"}},
        {"one_over", "123456789\n", {"12345678+", "9\n"}},
        {"many_pieces",
         std::string(20, 'x') + "\ny\n",
         {"xxxxxxxx+", "xxxxxxxx+", "xxxx\n", "y\n"}},
        {"no_line_feed_at_the_end", std::string(17, 'z'), {"zzzzzzzz+", "zzzzzzzz+", "z"}},
        // The euro sign would be cut after its first byte, or its second.
        {"cut_after_first_byte", "1234567" + euro + "ab\n", {"1234567+", euro + "ab\n"}},
        {"cut_after_second_byte", "123456" + euro + "ab\n", {"123456+", euro + "ab\n"}},
        {"character_ends_at_the_cut", "12345" + euro + "abc\n", {"12345" + euro + "+", "abc\n"}},
        // Not UTF-8 at all: cut where the count says.
        {"stray_continuation_bytes",
         "1234\x80\x80\x80\x80\x80\x80\n",
         {"1234\x80\x80\x80\x80+", "\x80\x80\n"}},
    };
    for (const Case& c : cases) {
        for (const std::size_t chunk : {1, 3, 64}) {
            ByteReader reader(std::make_unique<ScriptedInput>(c.text, chunk), /*buffer=*/4,
                              /*longest_line=*/8);
            EXPECT_EQ(lines_of(reader), c.lines) << c.name << ", chunks of " << chunk;
        }
    }
}

TEST(ByteReader, LongLineCutKeepsCharactersWhole) {
    // The euro sign starts at 6 and ends at 9: with 8 bytes wanted, the cut
    // comes before it.
    EXPECT_EQ(tessly::app::long_line_cut("123456\xE2\x82\xAC", 8), 6u);
    EXPECT_EQ(tessly::app::long_line_cut("12345\xE2\x82\xAC", 8), 8u);
    EXPECT_EQ(tessly::app::long_line_cut("\xF0\x9F\x98\x80", 2), 2u);  // nothing else to cut
}

// What a decoder produced before a damaged end is delivered, a last line
// without line feed included; the error follows.
TEST(ByteReader, BytesBeforeAFailureComeFirst) {
    for (const std::size_t chunk : {1, 5, 64}) {
        ByteReader damaged(
            std::make_unique<ScriptedInput>("one\nlast line without feed", chunk, "premature eof"));
        EXPECT_EQ(lines_of(damaged),
                  (std::vector<std::string>{"one\n", "last line without feed", "!premature eof"}))
            << chunk;
        ByteReader at_a_line_end(
            std::make_unique<ScriptedInput>("one\n", chunk, "lzma data error"));
        EXPECT_EQ(lines_of(at_a_line_end), (std::vector<std::string>{"one\n", "!lzma data error"}));
    }
}

// After a truncation the follower reads from a fresh buffer: what was known
// about the old bytes must not vouch for the new ones.
TEST(ByteReader, DiscardedBytesVouchForNothing) {
    class Rewritable final : public ByteInput {
      public:
        std::string next;
        std::ptrdiff_t read(char* dst, std::size_t size, std::string&) override {
            const std::size_t n = std::min(size, next.size());
            std::memcpy(dst, next.data(), n);
            next.erase(0, n);
            return static_cast<std::ptrdiff_t>(n);
        }
    };
    auto input = std::make_unique<Rewritable>();
    Rewritable& file = *input;
    ByteReader reader(std::move(input));
    file.next = "a long line of perfectly valid text without a feed";
    EXPECT_TRUE(reader.read_line().valid_utf8);
    EXPECT_TRUE(reader.read_line().bytes.empty());
    reader.discard_buffer();
    file.next = "x\xFF\n";
    const ReadResult r = reader.read_line();
    EXPECT_EQ(r.bytes, "x\xFF\n");
    EXPECT_FALSE(r.valid_utf8);
}

}  // namespace

namespace {

// Passing over peeked lines and reading the rest gives every line once, in order; a peek never
// holds a line without its line feed or with invalid UTF-8, and its offset counts every byte
// before it. A failure read ahead by a peek comes after the bytes before it.
TEST(ByteReader, PeekedLinesPassedThenRead) {
    const std::string text =
        "one\ntwo\nthr\xff"
        "ee\nfour\nfive\nsix";
    for (const bool fails : {false, true}) {
        ByteReader reader(std::make_unique<ScriptedInput>(text, 6, fails ? "boom" : ""), 16);
        std::vector<std::string> got;
        std::uint64_t at = 0;  // bytes taken so far
        for (int round = 0; round < 20; ++round) {
            const ByteReader::Lines peeked = reader.peek_lines();
            if (!peeked.text.empty()) {
                EXPECT_EQ(peeked.offset, at);
                EXPECT_EQ(peeked.text.back(), '\n');
                EXPECT_EQ(peeked.text.find('\xff'), std::string_view::npos);
                // Pass over the first line only, as one would up to an entry start.
                const std::size_t n = peeked.text.find('\n') + 1;
                got.push_back("~" + std::string(peeked.text.substr(0, n)));
                reader.pass(n);
                at += n;
            }
            const ReadResult r = reader.read_line();
            if (!r.ok()) {
                got.push_back("!" + *r.error);
                break;
            }
            if (r.bytes.empty()) break;
            got.emplace_back(r.bytes);
            at += r.bytes.size();
        }
        std::vector<std::string> want = {"~one\n",
                                         "two\n",
                                         "thr\xff"
                                         "ee\n",
                                         "~four\n",
                                         "five\n",
                                         "six"};
        if (fails) want.push_back("!boom");
        EXPECT_EQ(got, want) << (fails ? "failing" : "ending");
    }
}

}  // namespace
