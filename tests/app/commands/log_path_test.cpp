#include "app/commands/log_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

// `read` and `tail` take FILE the same way.
TEST(LogPath, RelativeNamesThatAreNotHereAreLookedUpInTheLogDirectory) {
    const std::string here = "tessly-log-path-" + std::to_string(::getpid()) + ".log";
    std::ofstream(here) << "x\n";
    // A link that points to itself is here too: its opening names the loop.
    const std::string loop = here + ".loop";
    fs::create_symlink(loop, loop);
    const std::pair<std::optional<std::string>, fs::path> cases[] = {
        {std::nullopt, "/logs/freeswitch.log"},
        {"/var/tmp/x.log", "/var/tmp/x.log"},
        {here, here},
        {loop, loop},
        {"freeswitch.log.1", "/logs/freeswitch.log.1"},
        {"sub/x.log", "/logs/sub/x.log"},
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(log_path("/logs", file), expected) << file.value_or("(none)");
    fs::remove(here);
    fs::remove(loop);
}

}  // namespace
}  // namespace tessly::app
