/*
 * Checks that in_scan_order sorts discovered log files so the oldest lines are read first. Stamped
 * files come first, in stamp order, and unstamped files follow by modification time, oldest first.
 * When times are equal, the logrotate numbers decide the order. The helpers build LogFile values,
 * and names reduces a result to file names so it can be compared.
 */
#include "app/files/scan_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tessly::app::in_scan_order;
using tessly::app::LogFile;

// The stamp appears twice, once in the file name and once as the separate stamp field, and the two
// trailing numbers are fixed.
LogFile stamped(const std::string& stamp) {
    return {"/logs/freeswitch.log." + stamp + ".xz", stamp, 10, 0};
}
// Unstamped files have no stamp field, so only the name and the time given can order them.
LogFile unstamped(const std::string& name, std::int64_t modified) {
    return {"/logs/" + name, std::nullopt, 10, modified};
}

// Compares by file name alone, dropping the /logs/ directory that every helper adds.
std::vector<std::string> names(const std::vector<LogFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path.filename().string());
    return out;
}

// Today's entries come last: the active log after logrotate's numbered files,
// and those after the stamped files of mod_logfile's own rotation.
TEST(ScanOrder, OldestLinesFirst) {
    // In discovery order: files without a stamp first, in listing order.
    const std::vector<LogFile> discovered = {
        unstamped("freeswitch.log", 900),      unstamped("freeswitch.log.1", 500),
        unstamped("freeswitch.log.3.gz", 100), unstamped("freeswitch.log.2.gz", 300),
        stamped("2024-03-04-23-59-59"),        stamped("2024-03-05-14-07-09"),
    };
    // The .3.gz file (time 100) comes before .2.gz (time 300) although it was listed after it,
    // which shows that unstamped files are ordered by time.
    EXPECT_EQ(
        names(in_scan_order(discovered)),
        (std::vector<std::string>{"freeswitch.log.2024-03-04-23-59-59.xz",
                                  "freeswitch.log.2024-03-05-14-07-09.xz", "freeswitch.log.3.gz",
                                  "freeswitch.log.2.gz", "freeswitch.log.1", "freeswitch.log"}));
}

TEST(ScanOrder, EqualTimesFallBackToLogrotateNumbers) {
    const std::vector<LogFile> discovered = {
        unstamped("freeswitch.log.9", 100),      unstamped("freeswitch.log.old", 100),
        unstamped("freeswitch.log.10.gz", 100),  unstamped("freeswitch.log", 100),
        unstamped("freeswitch.log.backup", 100),
    };
    // All five files share time 100, so only the names order them. 10.gz before 9 shows that the
    // numbers compare as numbers, not as text, and backup and old land between the numbered files
    // and the bare active log, backup before old despite their listing order.
    EXPECT_EQ(names(in_scan_order(discovered)),
              (std::vector<std::string>{"freeswitch.log.10.gz", "freeswitch.log.9",
                                        "freeswitch.log.backup", "freeswitch.log.old",
                                        "freeswitch.log"}));
}

}  // namespace
