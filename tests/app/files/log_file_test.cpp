/*
 * Tests rotation_stamp, which takes the stamp out of a rotated log's name, and discover_log_files.
 * The latter lists a directory's active log and stamped rotations, each with path, size and stamp,
 * and throws Error when the directory cannot be read. The LogDir fixture gives each test a fresh
 * directory of its own.
 */
#include "app/files/log_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/error.h"

namespace tessly::app {
namespace {

namespace fs = std::filesystem;

TEST(RotationStamp, TakesTheNineteenBytesAfterTheDot) {
    // The stamp must be 19 bytes of digits and dashes right after the name and its dot. Anything
    // may follow it, but a short stamp, a colon, a letter or a missing dot gives nullopt.
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"freeswitch.log.2024-03-05-14-07-09", "2024-03-05-14-07-09"},
        {"freeswitch.log.2024-03-05-14-07-09.xz", "2024-03-05-14-07-09"},
        {"freeswitch.log.2024-03-05-14-07-09.1", "2024-03-05-14-07-09"},
        {"freeswitch.log.2024-13-05-14-07-09", "2024-13-05-14-07-09"},  // not range-checked
        {"freeswitch.log", std::nullopt},
        {"freeswitch.log.1", std::nullopt},
        {"freeswitch.log.old", std::nullopt},
        {"freeswitch.log.2024-3-5", std::nullopt},
        {"freeswitch.log.2024-03-05-14-07-0", std::nullopt},
        {"freeswitch.log.2024-03-05-14:07-09", std::nullopt},
        {"freeswitch.log.2024-03-05-14-07-0x", std::nullopt},
        {"freeswitch.logX2024-03-05-14-07-09", std::nullopt},
    };
    for (const auto& [name, stamp] : cases) EXPECT_EQ(rotation_stamp(name), stamp) << name;
}

class LogDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep concurrent runs and tests apart, and remove_all clears
        // what a crashed run left behind.
        dir_ = fs::temp_directory_path() /
               ("tessly-logdir-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void file(const std::string& name, std::size_t size) {
        // The content is size bytes of 'x', so the size reported for each file is known in
        // advance.
        std::ofstream(dir_ / name) << std::string(size, 'x');
    }
    std::vector<std::string> names(const std::vector<LogFile>& files) {
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(f.path.filename().string());
        return out;
    }
    fs::path dir_;
};

// Only regular files are kept, so the stamped directory and symlink are dropped along with the
// wrongly named files. The active log comes first, then the rest by stamp with the earlier one
// first, whatever the suffix.
TEST_F(LogDir, KeepsRegularLogFilesActiveFirstThenByStamp) {
    file("freeswitch.log.2024-01-30-00-00-00.xz", 30);
    file("freeswitch.log", 10);
    file("freeswitch.log.2024-01-10-00-00-00", 20);
    file("freeswitch-log", 1);
    file("notes.txt", 1);
    file("freeswitch.lo", 1);
    fs::create_directory(dir_ / "freeswitch.log.2024-01-20-00-00-00");
    fs::create_symlink(dir_ / "freeswitch.log", dir_ / "freeswitch.log.2024-01-15-00-00-00");

    const auto files = discover_log_files(dir_);
    EXPECT_EQ(names(files),
              (std::vector<std::string>{"freeswitch.log", "freeswitch.log.2024-01-10-00-00-00",
                                        "freeswitch.log.2024-01-30-00-00-00.xz"}));
    EXPECT_EQ(files[0].stamp, std::nullopt);
    EXPECT_EQ(files[1].size, 20u);
    EXPECT_EQ(files[2].stamp, "2024-01-30-00-00-00");
    EXPECT_EQ(files[2].path, dir_ / "freeswitch.log.2024-01-30-00-00-00.xz");
}

TEST_F(LogDir, SkipsASymlinkNamedLikeTheActiveLog) {
    file("real.log", 5);
    fs::create_symlink(dir_ / "real.log", dir_ / "freeswitch.log");
    // Even the active log's name is skipped when it is a symlink, which leaves nothing.
    EXPECT_TRUE(discover_log_files(dir_).empty());
}

TEST_F(LogDir, MissingDirectoryIsAnErrorNamingIt) {
    try {
        discover_log_files(dir_ / "nope");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The message names the missing directory along with the system's error text.
        EXPECT_NE(std::string(e.what()).find("nope: No such file or directory"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace tessly::app
