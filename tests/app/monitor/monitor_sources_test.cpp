/*
 * Checks how monitor_sources picks the logs the monitor follows: the newest rotated file whose
 * name carries a timestamp suffix, then the active log, each opened through the opener passed in.
 * open_plain adapts open_lines to that opener. names_of reads the order of the chosen sources.
 * lines_of drains them in that order, so a test sees which file gave which lines. The tests also
 * pin check_active_log's messages and the default active log path.
 */
#include "app/monitor/monitor_sources.h"

#include <gtest/gtest.h>

#include "app/files/file_lines.h"
#include "app/files/files_test_support.h"

namespace tessly::test {
namespace {

using Names = std::vector<std::string>;

// Wraps open_lines' result in the Opened<LogSource> form that monitor_sources takes, passing its
// error text through so the tests can match it.
app::Opened<app::LogSource> open_plain(const std::filesystem::path& path) {
    auto opened = app::open_lines(path);
    if (!opened) return app::Opened<app::LogSource>::fail(opened.error);
    return app::Opened<app::LogSource>::ok(std::move(opened.value));
}

Names names_of(const app::MonitorSources& sources) {
    Names names;
    for (const auto& s : sources.sources) names.push_back(s.name);
    return names;
}

std::vector<std::string> lines_of(app::MonitorSources& sources) {
    std::vector<std::string> all;
    // Each source is drained to its end before the next, so a file's lines stay together and files
    // appear in source order.
    for (auto& s : sources.sources)
        for (auto& line : drain(*s.lines)) all.push_back(line);
    return all;
}

// The newest rotated file is the only history: a call in progress began there at the latest.
TEST(MonitorSources, NewestRotatedFileThenTheActiveLog) {
    ScratchDir dir;
    write_file(dir / "freeswitch.log", "active\n");
    write_file(dir / "freeswitch.log.2024-03-04-23-59-59", "older\n");
    // Newest by its stamp even though it is xz-compressed: it is read decompressed, and the older
    // plain rotated file is skipped.
    write_file(dir / "freeswitch.log.2024-03-05-14-07-09.xz", xz_compress("newest\n"));
    // No timestamp after the base name, so this file is not taken as rotated history and its line
    // must not show up.
    write_file(dir / "freeswitch.log.zzz", "no stamp\n");
    auto sources = app::monitor_sources(dir.path(), dir / "freeswitch.log", open_plain);
    EXPECT_EQ(sources.error, "");
    EXPECT_EQ(names_of(sources),
              (Names{"freeswitch.log.2024-03-05-14-07-09.xz", "freeswitch.log"}));
    EXPECT_EQ(lines_of(sources), (Names{"newest", "active"}));
}

TEST(MonitorSources, FilesWithoutStampAreNoHistory) {
    ScratchDir dir;
    write_file(dir / "freeswitch.log", "active\n");
    write_file(dir / "freeswitch.log.old", "old\n");
    auto sources = app::monitor_sources(dir.path(), dir / "freeswitch.log", open_plain);
    EXPECT_EQ(names_of(sources), Names{"freeswitch.log"});
    // A rotated file named as the active log is not read twice.
    write_file(dir / "freeswitch.log.2024-03-05-14-07-09", "rotated\n");
    // The rotated file is itself the active log here, so it appears once, in the active log's
    // place.
    auto same =
        app::monitor_sources(dir.path(), dir / "freeswitch.log.2024-03-05-14-07-09", open_plain);
    EXPECT_EQ(names_of(same), Names{"freeswitch.log.2024-03-05-14-07-09"});
}

TEST(MonitorSources, HistoryProblemsAreWarningsActiveLogProblemsErrors) {
    ScratchDir dir;
    write_file(dir / "active.log", "active\n");
    // A directory that cannot be listed: no history, the active log alone.
    auto alone = app::monitor_sources(dir / "missing", dir / "active.log", open_plain);
    EXPECT_EQ(names_of(alone), Names{"active.log"});

    // Unlike the missing directory, a missing active log gives no sources at all and an error that
    // starts with the path and the system's message.
    auto failed = app::monitor_sources(dir.path(), dir / "gone.log", open_plain);
    EXPECT_TRUE(failed.sources.empty());
    EXPECT_TRUE(failed.error.starts_with((dir / "gone.log").string() + ": No such file"))
        << failed.error;
    // check_active_log uses its own short wording for a missing file and gives nullopt for a
    // readable one.
    EXPECT_EQ(app::check_active_log(dir / "gone.log"), (dir / "gone.log").string() + ": not found");
    EXPECT_EQ(app::check_active_log(dir / "active.log"), std::nullopt);
    // A link to itself cannot be resolved, so the expected text carries the system's loop message
    // and error number.
    std::filesystem::create_symlink(dir / "loop.log", dir / "loop.log");
    EXPECT_EQ(app::check_active_log(dir / "loop.log"),
              (dir / "loop.log").string() + ": Too many levels of symbolic links (os error 40)");
}

TEST(MonitorSources, ActiveLogPath) {
    // Without a chosen name, the default file name is joined to the log directory; a given name is
    // used as it stands and is not joined.
    EXPECT_EQ(app::active_log_path("/var/log/fs", std::nullopt),
              std::filesystem::path("/var/log/fs/freeswitch.log"));
    EXPECT_EQ(app::active_log_path("/var/log/fs", "other.log"), std::filesystem::path("other.log"));
}

}  // namespace
}  // namespace tessly::test
