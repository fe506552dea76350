// `matches` is "the verdict is Match": the yes/no of tail and related-leg discovery against
// the verdict of search and read, for a table of filters over every entry of a generated log
// and of the real logs of the corpus.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/query/entry_filter.h"
#include "core/entry/entry_stream.h"
#include "core/uuid.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first UUID of the text other than `not_this`.
std::optional<std::string> uuid_in(std::string_view text, std::string_view not_this) {
    for (const auto hit : core::find_uuids(text))
        if (hit.uuid != not_this) return std::string(hit.uuid);
    return std::nullopt;
}

// The filters of the table for a log in which `uuid` is one channel and `other` another.
std::vector<EntryFilter> filters(const std::string& uuid, const std::string& other) {
    auto args = [](auto fill) {
        FilterArgs a;
        fill(a);
        return a;
    };
    const std::vector<FilterArgs> table = {
        {},
        args([&](FilterArgs& a) { a.uuid = {uuid}; }),
        args([&](FilterArgs& a) {
            a.uuid = {uuid, other};
        }),
        args([&](FilterArgs& a) { a.uuid = {uuid.substr(0, 8)}, a.fgrep = "bridge"; }),
        args([&](FilterArgs& a) { a.fgrep = uuid; }),
        args([&](FilterArgs& a) { a.fgrep = "PCMU"; }),
        args([&](FilterArgs& a) { a.fgrep = "PCMU", a.match_blocks = true; }),
        args([&](FilterArgs& a) { a.grep = "[Hh]angup|CS_EXECUTE", a.fgrep = "sofia"; }),
        args([&](FilterArgs& a) { a.level = "warning"; }),
        args([&](FilterArgs& a) {
            a.category = {"execute", "variable"}, a.fgrep = "uuid";
        }),
        args([&](FilterArgs& a) { a.codec = {"pcm"}; }),
    };
    std::vector<EntryFilter> built;
    for (const auto& a : table) built.push_back(EntryFilter::build(a));
    // Related-leg discovery's widened copies take UUIDs outside their column too.
    built.push_back(built[1].widened_for_related());
    built.push_back(built[3].widened_for_related());
    return built;
}

// Verdicts met, by kind and kept-out reason: Match, NoMatch, then the three reasons.
using Met = std::array<std::size_t, 5>;

void check(std::string_view text, const std::vector<EntryFilter>& table, Met& met) {
    core::EntryStream stream(
        std::make_unique<core::MemoryLineSource>(core::MemoryLineSource::from_text(text)));
    while (const core::LogEntry* e = stream.advance()) {
        for (std::size_t f = 0; f < table.size(); ++f) {
            const Verdict v = table[f].verdict(*e);
            ASSERT_EQ(table[f].matches(*e), v.kind == Verdict::Kind::Match)
                << "filter " << f << ", entry at line " << e->line_number;
            if (v.kind == Verdict::Kind::KeptOut)
                ++met[2 + static_cast<std::size_t>(v.reason)];
            else
                ++met[v.kind == Verdict::Kind::Match ? 0 : 1];
        }
    }
}

TEST(FilterDecision, MatchesIsTheVerdictMatchOnAGeneratedLog) {
    const fs::path dir =
        fs::temp_directory_path() / ("filter_decision_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cmd = std::string(TESSLY_LOGGEN) + " --out " + (dir / "log").string() +
                            " --manifest " + (dir / "manifest").string() +
                            " --size 1M --seed 5 --cut-rate 0.2 >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    const std::string text = file_text(dir / "log");
    std::string needle;
    std::istringstream manifest(file_text(dir / "manifest"));
    for (std::string line; std::getline(manifest, line);)
        if (line.starts_with("needle\t")) needle = line.substr(7, 36);
    fs::remove_all(dir);
    ASSERT_EQ(needle.size(), 36u);
    const auto other = uuid_in(text, needle);
    ASSERT_TRUE(other);

    Met met{};
    check(text, filters(needle, *other), met);
    // Every branch of the decision was taken.
    for (std::size_t k = 0; k < met.size(); ++k) EXPECT_GT(met[k], 0u) << "verdict " << k;
}

TEST(FilterDecision, MatchesIsTheVerdictMatchOnTheCorpus) {
    if (!fs::is_directory(TESSLY_CORPUS)) GTEST_SKIP() << "corpus missing";
    Met met{};
    for (const auto& file : fs::directory_iterator(TESSLY_CORPUS)) {
        if (file.path().extension() != ".log") continue;
        SCOPED_TRACE(file.path().filename().string());
        const std::string text = file_text(file.path());
        const auto uuid = uuid_in(text, "");
        const auto other = uuid ? uuid_in(text, *uuid) : std::nullopt;
        if (other) check(text, filters(*uuid, *other), met);
    }
    EXPECT_GT(met[0], 0u);
    EXPECT_GT(met[2] + met[3] + met[4], 0u);
}

}  // namespace
}  // namespace tessly::app
