/*
 * Tests where the configuration is found, how a named file loads, and how YAML text becomes a
 * Config or a prefixed app::Error. EnvVar guards set or clear one environment variable and restore
 * it on destruction. NoConfigEnv clears TESSLY_CONFIG, XDG_CONFIG_HOME and HOME, so a test does
 * not see the account it runs in. find_config prefers an explicit path, then TESSLY_CONFIG, then a
 * file under XDG_CONFIG_HOME, then one under HOME.
 */
#include "app/monitor/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "app/error.h"
#include "app/files/files_test_support.h"

namespace tessly::test {
namespace {

using app::Config;
using app::Tool;

// Sets (or unsets) an environment variable for the life of the guard.
class EnvVar {
  public:
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may not stay valid once the environment changes.
    EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // Guards for the same variable must be destroyed in reverse order of creation, as scope order
    // gives, so that each one restores what the previous guard left.
    ~EnvVar() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; every use here passes a string
    // literal.
    const char* name_;
    std::optional<std::string> old_;
};

// The configuration environment of a clean account: nothing set.
struct NoConfigEnv {
    EnvVar tessly{"TESSLY_CONFIG", std::nullopt};
    EnvVar xdg{"XDG_CONFIG_HOME", std::nullopt};
    EnvVar home{"HOME", std::nullopt};
};

// Returns the error text, or "(no error)" when parsing succeeds, so each case compares a single
// string.
std::string error_of(const std::string& yaml) {
    try {
        app::parse_config(yaml, "cfg.yaml");
    } catch (const app::Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Config, SearchOrder) {
    ScratchDir dir;
    NoConfigEnv clean;
    std::filesystem::create_directories(dir / "home/.config/tessly");
    std::filesystem::create_directories(dir / "xdg");
    write_file(dir / "home/.config/tessly/config.yaml", "tools: []\n");
    EnvVar home("HOME", (dir / "home").string());
    EnvVar xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
    // XDG_CONFIG_HOME holds no file: the one under HOME is used.
    EXPECT_EQ(app::find_config(std::nullopt), dir / "home/.config/tessly/config.yaml");

    std::filesystem::create_directories(dir / "xdg/tessly");
    // An empty file still counts, because the file's existence rather than its content is what
    // makes the XDG path win over HOME.
    write_file(dir / "xdg/tessly/config.yaml", "");
    EXPECT_EQ(app::find_config(std::nullopt), dir / "xdg/tessly/config.yaml");
    {
        EnvVar env("TESSLY_CONFIG", "/nowhere/config.yaml");  // used as given, even if missing
        EXPECT_EQ(app::find_config(std::nullopt), std::filesystem::path("/nowhere/config.yaml"));
        // An explicit argument wins even over TESSLY_CONFIG.
        EXPECT_EQ(app::find_config("/explicit.yaml"), std::filesystem::path("/explicit.yaml"));
    }
}

TEST(Config, MissingNamedFileIsAnError) {
    NoConfigEnv clean;
    EnvVar env("TESSLY_CONFIG", "/nowhere/config.yaml");
    try {
        // Unlike the search, loading a named file that is missing fails with the OS message and
        // error number instead of giving defaults.
        app::load_config(std::nullopt);
        FAIL() << "no error";
    } catch (const app::Error& e) {
        EXPECT_STREQ(e.what(), "/nowhere/config.yaml: No such file or directory (os error 2)");
    }
}

TEST(Config, Values) {
    // Empty text gives the default Config, and an empty monitor mapping gives the default linger
    // of 3600 seconds.
    EXPECT_EQ(app::parse_config("", "c"), Config{});
    EXPECT_EQ(app::parse_config("monitor: {}\n", "c").monitor.hangup_linger_seconds, 3600u);
    EXPECT_EQ(app::parse_config("tools: []\n", "c").tools, std::vector<Tool>{});
    // Unknown keys are ignored at the top level, inside monitor and inside a tool, and the numeric
    // name 42 is read as the string "42".
    const Config c = app::parse_config(
        "colour: red\n"  // unknown keys are ignored
        "monitor:\n"
        "  hangup_linger_seconds: 30\n"
        "  theme: dark\n"
        "tools:\n"
        "  - name: sngrep\n"
        "    command: sngrep -c {{uuid}}\n"
        "  - {name: 42, command: 'echo x', icon: none}\n",
        "c");
    EXPECT_EQ(c.monitor.hangup_linger_seconds, 30u);
    EXPECT_EQ(c.tools, (std::vector<Tool>{{"sngrep", "sngrep -c {{uuid}}"}, {"42", "echo x"}}));
    const struct {
        const char* yaml;
        std::uint64_t linger;
    } numbers[] = {{"30.0", 30}, {"0", 0}, {"3e1", 30}, {"0x10", 16}, {"+7", 7}};
    for (const auto& n : numbers)
        EXPECT_EQ(
            app::parse_config(std::string("monitor: {hangup_linger_seconds: ") + n.yaml + "}", "c")
                .monitor.hangup_linger_seconds,
            n.linger)
            << n.yaml;
}

TEST(Config, ShippedExampleReads) {
    NoConfigEnv clean;
    const std::string example =
        std::string(TESSLY_TEST_DATA) + "/../../packaging/examples/config.yaml";
    // The example is found relative to the test data directory, and loading it checks the
    // 300-second linger and that the first tool uses the placeholder.
    const Config c = app::load_config(example);
    EXPECT_EQ(c.monitor.hangup_linger_seconds, 300u);
    ASSERT_FALSE(c.tools.empty());
    EXPECT_NE(c.tools.front().command.find("{{uuid}}"), std::string::npos);
}

TEST(Config, ErrorTexts) {
    using namespace std::string_view_literals;
    // A quoted '30' counts as a string, and negative or fractional numbers are refused rather than
    // wrapped or cut. Every message starts with the name given to parse_config.
    const struct {
        std::string_view yaml;
        const char* error;
    } cases[] = {
        {"tools:\n  - command: x\n", "cfg.yaml: missing field: name"},
        {"tools:\n  - name: x\n", "cfg.yaml: missing field: command"},
        {"tools:\n  - name: a\n    name: b\n    command: c\n", "cfg.yaml: duplicate field `name`"},
        {"monitor: {}\nmonitor: {}\n", "cfg.yaml: duplicate field `monitor`"},
        {"monitor: {hangup_linger_seconds: -5}",
         "cfg.yaml: type mismatch: expected unsigned integer, found integer `-5`"},
        {"monitor: {hangup_linger_seconds: 1.5}",
         "cfg.yaml: type mismatch: expected unsigned integer, found floating point `1.5`"},
        {"monitor: {hangup_linger_seconds: soon}",
         "cfg.yaml: type mismatch: expected unsigned integer, found string `soon`"},
        {"monitor: {hangup_linger_seconds: '30'}",
         "cfg.yaml: type mismatch: expected unsigned integer, found string `30`"},
        {"monitor: {hangup_linger_seconds: [1]}",
         "cfg.yaml: type mismatch: expected unsigned integer, found sequence"},
        {"monitor: [1]",
         "cfg.yaml: type mismatch: expected a mapping for `monitor`, found sequence"},
        {"tools: {name: x}",
         "cfg.yaml: type mismatch: expected a sequence for `tools`, found mapping"},
        {"tools: [x]", "cfg.yaml: type mismatch: expected a mapping for a tool, found string `x`"},
        // A comma outside brackets stalls yaml-cpp's parser: refused, not read forever.
        {",", "cfg.yaml: unexpected `,` at line 1, column 1"},
        {"- a\n,\n", "cfg.yaml: unexpected `,` at line 2, column 1"},
        // yaml-cpp reads the bytes that are not UTF-8 as Latin-1 and counts the stall's
        // position past the end of the text (found by fuzzing)
        {"&\0tooLL\xff\xff\0\xff\xff\xff\xff\xff\xff\xff\x23\xff\xff\xffs,\xff,,,\0\0"sv,
         "cfg.yaml: unexpected text at line 1, column 37"},
        {"monitor: {}\n---\ntools: []\n",
         "cfg.yaml: more than one YAML document; the configuration is one"},
    };
    // Building a std::string from the string_view keeps the embedded NUL bytes, which a C string
    // would cut short.
    for (const auto& c : cases) EXPECT_EQ(error_of(std::string(c.yaml)), c.error) << c.yaml;
    // Text that is not YAML: the reader's words, with where it stopped.
    const std::string syntax = error_of("tools: [\n");
    // For other syntax errors only the prefix and a line position are checked, since the rest of
    // the wording comes from the YAML reader.
    EXPECT_TRUE(syntax.starts_with("cfg.yaml: ")) << syntax;
    EXPECT_NE(syntax.find("line "), std::string::npos) << syntax;
}

}  // namespace
}  // namespace tessly::test
