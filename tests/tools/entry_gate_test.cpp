// The gated entry stream against the plain one over a generated log full of glued, cut and
// multi-line records: a gate may leave entries out, never change one or lose one it wants.
// Entries handed out in place are checked against the same reference.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/entry/entry_gate.h"
#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"

namespace {

namespace fs = std::filesystem;
using tessly::core::EntryStream;
using tessly::core::LogEntry;
using tessly::core::MemoryLineSource;

// Terms are plain substrings, letter case included. With `searched`, the first term is also
// looked for in whole runs of lines, so the stream passes over lines before it reads them.
// With `min_level`, an entry whose first line has a lower level is ruled out by that line.
class SubstringGate final : public tessly::core::EntryGate {
  public:
    explicit SubstringGate(std::vector<std::string> terms, bool searched = false,
                           std::optional<tessly::core::Level> min_level = std::nullopt)
        : terms_(std::move(terms)), searched_(searched), min_level_(min_level) {}
    std::uint32_t terms() const override { return (1u << terms_.size()) - 1; }
    std::uint32_t searched_term() const override { return searched_ ? 1u : 0u; }
    bool rules_out_starts() const override { return min_level_.has_value(); }
    bool rules_out(const tessly::core::LogLine& first) const override {
        return min_level_ && first.level && *first.level < *min_level_;
    }
    std::size_t search(std::string_view lines) const override {
        const std::size_t at = lines.find(terms_[0]);
        return at == std::string_view::npos ? at : at + terms_[0].size();
    }
    std::uint32_t found(std::string_view line, std::uint32_t missing) const override {
        std::uint32_t hit = 0;
        for (std::size_t i = 0; i < terms_.size(); ++i)
            if ((missing >> i & 1u) && line.find(terms_[i]) != std::string_view::npos)
                hit |= 1u << i;
        return hit;
    }
    // Whether the entry holds every term in its channel UUID, its message or a line.
    bool wants(const LogEntry& e) const {
        if (min_level_ && e.level && *e.level < *min_level_) return false;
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
    bool searched_;
    std::optional<tessly::core::Level> min_level_;
};

std::uint64_t passed_lines = 0;  // by every RunSource

// The lines of a text, pulled one by one or offered as runs of whole lines: `window` bytes from
// the next line on, cut back to a line end, as a reader's buffer would hold them.
class RunSource final : public tessly::core::LineSource {
  public:
    RunSource(std::string text, std::size_t window) : text_(std::move(text)), window_(window) {}
    tessly::core::Pulled pull() override {
        if (at_ >= text_.size()) return tessly::core::Pulled::end();
        const std::size_t lf = std::min(text_.find('\n', at_), text_.size());
        const std::string_view line(text_.data() + at_, lf - at_);
        at_ = lf + 1;
        return tessly::core::Pulled::of(line);
    }
    tessly::core::LineRun buffered_lines() override {
        const std::string_view ahead = std::string_view(text_).substr(at_, window_);
        const std::size_t end = ahead.rfind('\n');
        if (end == std::string_view::npos) return {};
        return {ahead.substr(0, end + 1), at_};
    }
    void pass_lines(std::size_t bytes, std::uint64_t lines) override {
        EXPECT_EQ(static_cast<std::uint64_t>(
                      std::count(text_.begin() + at_, text_.begin() + at_ + bytes, '\n')),
                  lines);
        at_ += bytes;
        passed_lines += lines;
    }

  private:
    std::string text_;
    std::size_t window_;
    std::size_t at_ = 0;
};

struct Pass {
    std::vector<LogEntry> entries;
    tessly::core::StreamCounters counters;
};

// Read through a chain of `parts` sources (file boundaries between them), offering runs of
// `window` bytes when it is not 0.
Pass read(const std::vector<std::string>& lines, const SubstringGate* gate, std::size_t window = 0,
          std::size_t parts = 1) {
    std::vector<std::pair<std::unique_ptr<tessly::core::LineSource>, std::string>> sources;
    for (std::size_t p = 0; p < parts; ++p) {
        const std::size_t from = lines.size() * p / parts, to = lines.size() * (p + 1) / parts;
        const std::vector<std::string> part(lines.begin() + from, lines.begin() + to);
        std::string text;
        for (const auto& line : part) text += line + '\n';
        if (window == 0)
            sources.emplace_back(std::make_unique<MemoryLineSource>(part), "");
        else
            sources.emplace_back(std::make_unique<RunSource>(text, window), "");
    }
    EntryStream stream(parts == 1
                           ? std::move(sources.front().first)
                           : std::make_unique<tessly::core::SourceChain>(std::move(sources)));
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

    static void check(const SubstringGate& gate, std::size_t window = 0) {
        const Pass gated = read(*lines_, &gate, window);
        expect_gated(gated, gate, *plain_);
    }

    static void expect_gated(const Pass& gated, const SubstringGate& gate, const Pass& plain) {
        std::size_t next = 0;
        std::size_t wanted = 0;
        for (const LogEntry& e : plain.entries) {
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
        EXPECT_EQ(gated.counters.skipped_entries + gated.entries.size(), plain.entries.size());
        auto counters = gated.counters;
        counters.skipped_entries = 0;
        EXPECT_EQ(counters, plain.counters);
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

// Passing over runs of lines to the next one holding the first term: the same entries and
// counts as reading every line, whatever the runs' size (a window smaller than most entries
// included) and across file boundaries.
TEST_F(EntryGateTest, SearchingAheadKeepsEveryWantedEntryAndCount) {
    const std::vector<std::vector<std::string>> gates = {{needle_},
                                                         {needle_, "EXECUTE"},
                                                         {"EXECUTE"},
                                                         {"m=audio"},
                                                         {"Codec Compare"},
                                                         {"no such text anywhere"},
                                                         {needle_.substr(0, 8), "variable_"}};
    for (const auto& terms : gates) {
        const SubstringGate gate(terms, /*searched=*/true);
        for (std::size_t window : {std::size_t{700}, std::size_t{5000}, std::size_t{1} << 16}) {
            SCOPED_TRACE(terms.front() + " in runs of " + std::to_string(window));
            check(gate, window);
        }
    }
    const SubstringGate gate({needle_}, true);
    passed_lines = 0;
    check(gate, 1 << 16);
    EXPECT_GT(passed_lines, lines_->size() * 9 / 10) << "most lines are passed over unread";
    const Pass chained_plain = read(*lines_, nullptr, 0, 3);
    expect_gated(read(*lines_, &gate, 4096, 3), gate, chained_plain);
}

// Ruling entries out by the level of their first line, alone and with terms: entries below the
// level are passed whole (large ones and those holding a searched term included), the others
// are built, and every count stays the plain stream's.
TEST_F(EntryGateTest, RulingOutByLevelKeepsEveryWantedEntryAndCount) {
    using tessly::core::Level;
    struct Case {
        std::vector<std::string> terms;
        bool searched;
        Level level;
    };
    const std::vector<Case> cases = {
        {{}, false, Level::Err},           {{}, false, Level::Info},
        {{}, false, Level::Debug},         {{needle_}, true, Level::Notice},
        {{"EXECUTE"}, true, Level::Info},  {{"Codec Compare"}, true, Level::Warning},
        {{"variable_"}, false, Level::Err}};
    for (const Case& c : cases) {
        const SubstringGate gate(c.terms, c.searched, c.level);
        for (std::size_t window : {std::size_t{0}, std::size_t{700}, std::size_t{1} << 16}) {
            SCOPED_TRACE((c.terms.empty() ? std::string("no term") : c.terms.front()) +
                         " from level " + std::string(tessly::core::level_name(c.level)) +
                         " in runs of " + std::to_string(window));
            check(gate, window);
        }
    }
    const SubstringGate errors({}, false, Level::Err);
    passed_lines = 0;
    check(errors, 1 << 16);
    EXPECT_GT(passed_lines, lines_->size() / 2) << "most lines are passed over unread";
    const Pass chained_plain = read(*lines_, nullptr, 0, 3);
    expect_gated(read(*lines_, &errors, 4096, 3), errors, chained_plain);
}

}  // namespace
