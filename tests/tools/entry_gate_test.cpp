// The gated entry stream against the plain one over a generated log full of glued, cut and
// multi-line records: a gate may leave entries out, never change one or lose one it wants.
// Entries handed out in place are checked against the same reference.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/entry/entry_gate.h"
#include "core/entry/entry_stream.h"

namespace {

namespace fs = std::filesystem;
using tessly::core::EntryStream;
using tessly::core::LogEntry;
using tessly::core::MemoryLineSource;

// Terms are plain substrings, letter case included.
class SubstringGate final : public tessly::core::EntryGate {
  public:
    explicit SubstringGate(std::vector<std::string> terms) : terms_(std::move(terms)) {}
    std::uint32_t terms() const override { return (1u << terms_.size()) - 1; }
    std::uint32_t found(std::string_view line, std::uint32_t missing) const override {
        std::uint32_t hit = 0;
        for (std::size_t i = 0; i < terms_.size(); ++i)
            if ((missing >> i & 1u) && line.find(terms_[i]) != std::string_view::npos)
                hit |= 1u << i;
        return hit;
    }
    // Whether the entry holds every term in its channel UUID, its message or a line.
    bool wants(const LogEntry& e) const {
        for (const auto& term : terms_) {
            bool held = (e.uuid && e.uuid->find(term) != std::string::npos) ||
                        e.message.find(term) != std::string::npos;
            for (std::string_view line : e.attached) held = held || line.find(term) != line.npos;
            if (!held) return false;
        }
        return true;
    }

  private:
    std::vector<std::string> terms_;
};

struct Pass {
    std::vector<LogEntry> entries;
    tessly::core::StreamCounters counters;
};

Pass read(const std::vector<std::string>& lines, const SubstringGate* gate) {
    EntryStream stream(std::make_unique<MemoryLineSource>(lines));
    stream.set_gate(gate);
    Pass run;
    while (auto e = stream.next()) run.entries.push_back(std::move(*e));
    run.counters = stream.counters();
    return run;
}

void expect_same(const LogEntry& a, const LogEntry& b) {
    SCOPED_TRACE("entry at line " + std::to_string(a.line_number));
    EXPECT_EQ(a.line_number, b.line_number);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.uuid, b.uuid);
    EXPECT_EQ(a.timestamp, b.timestamp);
    EXPECT_EQ(a.cpu_idle, b.cpu_idle);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.message, b.message);
    EXPECT_TRUE(a.attached == b.attached);
    EXPECT_TRUE(a.block == b.block);
    EXPECT_EQ(a.classification.category(), b.classification.category());
    EXPECT_TRUE(a.warnings == b.warnings);
    EXPECT_EQ(a.cut_lines, b.cut_lines);
}

class EntryGateTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("entry_gate_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // Many cut records, so that glued pieces and cut CHANNEL_DATA variables are common.
        const std::string cmd = std::string(TESSLY_LOGGEN) + " --out " + (dir_ / "log").string() +
                                " --manifest " + (dir_ / "manifest").string() +
                                " --size 2M --seed 11 --cut-rate 0.3 >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        lines_ = new std::vector<std::string>;
        std::ifstream in(dir_ / "log");
        for (std::string line; std::getline(in, line);) lines_->push_back(line);
        std::ifstream manifest(dir_ / "manifest");
        for (std::string line; std::getline(manifest, line);)
            if (line.starts_with("needle\t")) needle_ = line.substr(7, 36);
        plain_ = new Pass(read(*lines_, nullptr));
    }
    static void TearDownTestSuite() {
        delete lines_;
        delete plain_;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void check(const SubstringGate& gate) {
        const Pass gated = read(*lines_, &gate);
        std::size_t next = 0;
        std::size_t wanted = 0;
        for (const LogEntry& e : plain_->entries) {
            // Pieces of one glued line share its number: the message tells them apart.
            const bool out = next < gated.entries.size() &&
                             gated.entries[next].line_number == e.line_number &&
                             gated.entries[next].message == e.message;
            if (out) expect_same(gated.entries[next++], e);
            if (gate.wants(e)) {
                ++wanted;
                EXPECT_TRUE(out) << "the gate lost the entry at line " << e.line_number;
            }
        }
        EXPECT_EQ(next, gated.entries.size()) << "an entry the plain stream does not make";
        EXPECT_GE(gated.entries.size(), wanted);
        EXPECT_EQ(gated.counters.skipped_entries + gated.entries.size(), plain_->entries.size());
        auto counters = gated.counters;
        counters.skipped_entries = 0;
        EXPECT_EQ(counters, plain_->counters);
    }

    static inline fs::path dir_;
    static inline std::vector<std::string>* lines_ = nullptr;
    static inline Pass* plain_ = nullptr;
    static inline std::string needle_;
};

TEST_F(EntryGateTest, LogHasTheShapesThatMatter) {
    EXPECT_GT(plain_->entries.size(), 5000u);
    std::size_t cut = 0, blocks = 0;
    for (const auto& e : plain_->entries) {
        cut += !e.cut_lines.empty();
        blocks += e.block.has_value();
    }
    EXPECT_GE(cut, 10u);
    EXPECT_GT(blocks, 100u);
    ASSERT_EQ(needle_.size(), 36u);
}

// Entries handed out in place reuse the storage of earlier ones: nothing of an earlier entry
// (a UUID, a block, warnings, attached lines) may show through.
TEST_F(EntryGateTest, EntriesInPlaceAreTheEntriesByValue) {
    EntryStream stream(std::make_unique<MemoryLineSource>(*lines_));
    std::size_t i = 0;
    while (const LogEntry* e = stream.advance()) {
        ASSERT_LT(i, plain_->entries.size());
        expect_same(*e, plain_->entries[i++]);
    }
    EXPECT_EQ(i, plain_->entries.size());
}

TEST_F(EntryGateTest, OneCallsUuid) {
    check(SubstringGate({needle_}));
}

TEST_F(EntryGateTest, TermsInAttachedLinesAndGluedPieces) {
    for (const char* term : {"variable_sip_from_user", "m=audio", "EXECUTE", "Codec Compare",
                             "a=rtpmap", "Regex (PASS)", "Hangup"}) {
        SCOPED_TRACE(term);
        check(SubstringGate({term}));
    }
}

TEST_F(EntryGateTest, EveryTermMustBeHeld) {
    check(SubstringGate({needle_, "EXECUTE"}));
    check(SubstringGate({needle_.substr(0, 8), "variable_"}));
}

TEST_F(EntryGateTest, TermNowhereSkipsEverything) {
    const SubstringGate gate({"no such text anywhere"});
    const Pass gated = read(*lines_, &gate);
    // Codec negotiations are built regardless: a later record of the channel may continue them.
    ASSERT_EQ(plain_->counters.orphan_lines, 0u);
    for (const auto& e : gated.entries)
        EXPECT_EQ(e.classification.category(), tessly::core::Category::CodecNegotiation);
    check(gate);
}

}  // namespace
