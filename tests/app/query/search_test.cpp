/*
 * Tests two parts of the search path. The prescan drops log files that cannot hold a distinctive
 * needle before any entry is read. Related-leg discovery collects the UUIDs that an entry names
 * for other legs. `worth_prescanning` decides whether a needle is distinctive enough,
 * `prescan_needle` picks it from the search arguments, and `prescan` filters the file list with
 * it.
 */
#include <gtest/gtest.h>

#include <lzma.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/files/files_test_support.h"
#include "app/query/prescan.h"
#include "app/query/related_legs.h"
#include "core/line.h"
#include "core/message/classify.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

TEST(Prescan, OnlyDistinctiveNeedles) {
    // Only a whole UUID (in either case) or a `user@host` with text on both sides of a single '@'
    // and no space is worth a prescan here; a near-UUID, an empty needle and a plain word are not.
    const std::pair<std::string_view, bool> cases[] = {
        {"0f6d3a2e-5b8c-4d1e-9f2a-7c3b1e4d5a60", true},
        {"0F6D3A2E-5B8C-4D1E-9F2A-7C3B1E4D5A60", true},
        {"1000@pbx.example.com", true},
        {"@pbx", false},
        {"1000@", false},
        {"a@b@c", false},
        {"1000 @pbx", false},
        {"0f6d3a2e-5b8c-4d1e-9f2a-7c3b1e4d5a6x", false},
        {"", false},
        {"NORMAL_CLEARING", false},
    };
    for (const auto& [needle, worth] : cases) EXPECT_EQ(worth_prescanning(needle), worth) << needle;
}

// Each step adds a more preferred source: the pattern beats `--fgrep`, which beats `--uuid`; a
// `--uuid` counts only when exactly one is given.
TEST(Prescan, NeedleComesFromPatternFgrepOrTheOnlyUuid) {
    SearchArgs s;
    EXPECT_EQ(prescan_needle(s), std::nullopt);
    s.filter.uuid = {"a", "b"};
    EXPECT_EQ(prescan_needle(s), std::nullopt);
    s.filter.uuid = {"a"};
    EXPECT_EQ(prescan_needle(s), "a");
    s.filter.fgrep = "f";
    EXPECT_EQ(prescan_needle(s), "f");
    s.pattern = "p";
    EXPECT_EQ(prescan_needle(s), "p");
}

// Each test writes into its own directory, named by process id, and removes it afterwards.
class PrescanFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("tessly-prescan-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The returned `LogFile` carries the path, no second value, and the written size.
    LogFile write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return {dir_ / name, std::nullopt, text.size()};
    }
    LogFile write_xz(const std::string& name, const std::string& text) {
        std::string out(text.size() + 1024, '\0');
        std::size_t pos = 0;
        // Encodes at preset 1 into a buffer 1024 bytes larger than the text; `pos` ends at the
        // number of bytes written, and the buffer is cut to it.
        lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr,
                                reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                reinterpret_cast<uint8_t*>(out.data()), &pos, out.size());
        out.resize(pos);
        return write(name, out);
    }
    fs::path dir_;
};

TEST_F(PrescanFiles, KeepsFilesThatMayHoldTheNeedleInOrder) {
    const std::string uuid = "0f6d3a2e-5b8c-4d1e-9f2a-7c3b1e4d5a60";
    std::string upper = uuid;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::vector<LogFile> files = {
        write("a.log", "nothing here\n"),
        write_xz("b.log.xz", "x\n" + uuid + " 2024 [INFO] x.c:1 hi\n"),
        write("c.log", "upper " + upper + "\n"),
        {dir_ / "gone.log", std::nullopt, 0},  // vanished: kept, the scan reports it
        write("d.log", "no\n"),
        // logrotate's compressed files, and one whose name does not say so.
        write("e.log.2.gz", test::gzip_compress("y\n" + uuid + " 2024 [INFO] x.c:1 hi\n")),
        write("f.log.3.zst", test::zstd_compress("nothing\n")),
        write("g.log.1", test::zstd_compress("z\n" + uuid + "\n")),
    };
    const auto kept = prescan(files, uuid);
    std::vector<std::string> names;
    for (const auto& f : kept) names.push_back(f.path.filename().string());
    // The kept files stay in input order. The upper-case UUID in c.log is still found, and g.log.1
    // is read as zstd despite its name. The files without the needle are dropped.
    EXPECT_EQ(names,
              (std::vector<std::string>{"b.log.xz", "c.log", "gone.log", "e.log.2.gz", "g.log.1"}));
}

// Classifies the message as a parsed entry would, since `uuids_named_by` reads the classification.
core::LogEntry entry(std::string_view message) {
    core::LogEntry e;
    e.message = std::string(message);
    e.classification = core::classify(e.message);
    return e;
}

TEST(RelatedLegs, VariablesAndBridgesNameOtherLegs) {
    const std::string u1 = "11111111-1111-4111-8111-111111111111";
    const std::string u2 = "22222222-2222-4222-8222-222222222222";
    UuidSet found;
    uuids_named_by(entry("EXECUTE [depth=0] sofia/internal/1000@x set(bridge_uuid=" + u1 + ")"),
                   found);
    uuids_named_by(
        entry("EXECUTE [depth=0] sofia/internal/1000@x export(api_result=" + u1 + " " + u2 + ")"),
        found);
    EXPECT_EQ(found, (UuidSet{u1, u2}));

    // Only the listed variable names count, and their letter case matters: `API_RESULT` and `foo`
    // name nothing.
    UuidSet none;
    uuids_named_by(entry("EXECUTE [depth=0] sofia/internal/1000@x set(API_RESULT=" + u1 + ")"),
                   none);
    uuids_named_by(entry("EXECUTE [depth=0] sofia/internal/1000@x set(foo=" + u1 + ")"), none);
    EXPECT_TRUE(none.empty());

    // An `origination_uuid` inside a bridge is taken as written, even when it is not shaped like a
    // UUID.
    UuidSet bridged;
    uuids_named_by(entry("EXECUTE [depth=0] sofia/internal/1000@x "
                         "bridge({origination_uuid=U-not-shaped}sofia/gateway/gw/1)"),
                   bridged);
    EXPECT_EQ(bridged, (UuidSet{"U-not-shaped"}));

    // In a CHANNEL_DATA dump the match on `variable_BRIDGE_UUID` ignores letter case, while
    // `variable_x` names nothing though its value is a UUID.
    core::LogEntry dump = entry("CHANNEL_DATA:");
    dump.block = core::ChannelDataBlock{{}, {{"variable_BRIDGE_UUID", u2}, {"variable_x", u1}}};
    UuidSet from_dump;
    uuids_named_by(dump, from_dump);
    EXPECT_EQ(from_dump, (UuidSet{u2}));
}

}  // namespace
}  // namespace tessly::app
