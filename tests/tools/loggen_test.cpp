// Checks the log generator from the outside: it is run as a program and its output is read back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/decode.h"
#include "core/entry/entry_stream.h"
#include "core/line.h"
#include "core/line_source.h"
#include "core/message/category.h"
#include "core/message/classify.h"

namespace {

namespace fs = std::filesystem;
using std::string;
using std::string_view;

// Creates the scratch directory on the first call and returns the same path on every later call.
// The process id in the name keeps parallel test runs apart, and anything left under that name is
// deleted first.
fs::path work_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("loggen_test_" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Removes the scratch directory when the test program ends.
class ScratchCleanup : public ::testing::Environment {
  public:
    // The error_code overload keeps a failed removal from throwing while the program shuts down.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(work_dir(), ec);
    }
};
// Registering during static initialisation makes gtest run TearDown after every test has finished;
// gtest takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kCleanup =
    ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

// Runs the generator at the path in TESSLY_LOGGEN through the shell and discards its output. It
// returns the exit code, or -1 when the process did not exit normally, for example when a signal
// killed it.
int loggen(const string& args) {
    const string cmd = string(TESSLY_LOGGEN) + " " + args + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the whole file as raw bytes, so invalid UTF-8 and a missing final line feed reach the
// tests unchanged.
string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads everything `xz -dc` writes, in 64 KiB chunks. A nonzero status from pclose fails the
// current test, but the bytes read so far are still returned. If popen fails, the result is an
// empty string and no failure is recorded.
string xz_decompress(const fs::path& p) {
    const string cmd = "xz -dc '" + p.string() + "'";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    string out;
    if (pipe == nullptr) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(pipe), 0) << "xz -dc failed for " << p;
    return out;
}

// Returns views into text, so text must outlive the result. A final line feed adds no empty
// element, so "a\n\nb\n" gives {"a", "", "b"}. Empty text gives no elements.
std::vector<string_view> split_lines(string_view text) {
    std::vector<string_view> out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == string_view::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Matches 36 characters with dashes at offsets 8, 13, 18 and 23 and hex digits everywhere else,
// followed by a space. A UUID with nothing after it therefore does not match.
bool uuid_at(string_view s, size_t pos) {
    if (pos + 36 >= s.size() || s[pos + 36] != ' ') return false;
    for (size_t i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[pos + i] != '-' : !is_hex(s[pos + i])) return false;
    }
    return true;
}

// Four digits followed by '-', the start of a timestamp; it needs at least five bytes from pos.
bool year_at(string_view s, size_t pos) {
    if (pos + 5 > s.size()) return false;
    for (size_t i = 0; i < 4; ++i)
        if (s[pos + i] < '0' || s[pos + i] > '9') return false;
    return s[pos + 4] == '-';
}

// Checks only the bit patterns of lead and continuation bytes and that a sequence is not cut off
// by the end of the string.
bool valid_utf8(string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces: 0 for 0xxxxxxx, 1 for
        // 110xxxxx, 2 for 1110xxxx and 3 for 11110xxx. Any other lead byte, such as a stray
        // 10xxxxxx, gets the marker 9.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        // For n > 0 every continuation byte must lie inside s; a lone "\xC3" gives i=0, n=1, and 1
        // >= 1 rejects it. For n == 0 the extra 1 makes the test always pass.
        if (n == 9 || i + n >= s.size() + (n == 0 ? 1 : 0)) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// The manifest: tab-separated rows keyed by their first field.
struct Manifest {
    // Rows that share a key stay in file order. Each vector still holds the key at index 0, so the
    // tests index fields from the key.
    std::multimap<string, std::vector<string>> rows;

    explicit Manifest(const fs::path& p) {
        std::istringstream in(read_file(p));
        string line;
        while (std::getline(in, line)) {
            // Skips empty lines and '#' comments, so fields[0] always exists for the rows kept.
            if (line.empty() || line[0] == '#') continue;
            std::vector<string> fields;
            std::istringstream f(line);
            string field;
            while (std::getline(f, field, '\t')) fields.push_back(field);
            rows.emplace(fields[0], fields);
        }
    }
    // Copies every row with this key in file order, or returns nothing when the key is absent.
    std::vector<std::vector<string>> all(const string& key) const {
        std::vector<std::vector<string>> out;
        auto [b, e] = rows.equal_range(key);
        for (auto it = b; it != e; ++it) out.push_back(it->second);
        return out;
    }
};

// Lines of a log grouped by the channel UUID in front of them.
std::map<string, std::vector<string_view>, std::less<>> by_uuid(string_view text) {
    // Lines without a leading UUID are dropped. The views point into text, and the transparent
    // comparator lets lookups use a string without building a key.
    std::map<string, std::vector<string_view>, std::less<>> out;
    for (string_view line : split_lines(text))
        if (uuid_at(line, 0)) out[string(line.substr(0, 36))].push_back(line);
    return out;
}

class LoggenTest : public ::testing::Test {
  protected:
    // Generates one 3 MB log and its manifest for all LoggenTest tests. Every test here reads them
    // through text() and the manifest path.
    static void SetUpTestSuite() {
        ASSERT_EQ(
            loggen("--out " + (work_dir() / "a.log").string() +
                   " --size 3M --seed 11 --cps 0.15 --manifest " + (work_dir() / "a.man").string()),
            0);
    }
    // Read once, on first use, after SetUpTestSuite has written the file.
    static const string& text() {
        static const string t = read_file(work_dir() / "a.log");
        return t;
    }
};

// The copy with seed 11 is written without --manifest, so equal bytes also show that writing a
// manifest does not change the log text.
TEST_F(LoggenTest, SameSeedGivesSameBytesAndOtherSeedsDiffer) {
    const fs::path same = work_dir() / "same.log";
    const fs::path other = work_dir() / "other.log";
    ASSERT_EQ(loggen("--out " + same.string() + " --size 3M --seed 11 --cps 0.15"), 0);
    ASSERT_EQ(loggen("--out " + other.string() + " --size 3M --seed 12 --cps 0.15"), 0);
    EXPECT_TRUE(read_file(same) == text());
    EXPECT_FALSE(read_file(other) == text());
}

TEST_F(LoggenTest, WritesTheShapesAndEventsOfABusySwitch) {
    const string t = text();
    // Message texts every realistic log of this size must contain.
    const char* const markers[] = {
        "New Channel sofia/internal/",
        "New Channel sofia/external/",
        "New Channel loopback/",
        ") State Change CS_NEW -> CS_INIT",
        ") Callstate Change RINGING -> ACTIVE",
        " in context default",
        " in context public",
        "Regex (PASS) [",
        "Regex (FAIL) [",
        "EXECUTE [depth=0] ",
        "EXECUTE [depth=1] ",
        " set(",
        " export(",
        " bridge(",
        "bridge({origination_uuid=",
        " answer()",
        " playback(",
        " conference(",
        " hangup(",
        "CHANNEL_DATA:",
        "Caller-Caller-ID-Number: [",
        "variable_switch_r_sdp: [v=0",
        "Remote SDP:",
        "Local SDP",
        "Audio Codec Compare [",
        "Video Codec Compare [",
        "++++ is saved as a match",
        "RECV DTMF ",
        "has been answered",
        "Originate Resulted in Success: [",
        "Peer UUID: ",
        "-b [",
        "Transfer ",
        "Channel leaving conference",
        "Hangup ",
        "[NORMAL_CLEARING]",
        "Close Channel ",
        "CS_REPORTING -> CS_DESTROY",
        "Event Socket Command",
        "[WARNING] ",
        "[NOTICE] ",
        "[CONSOLE] ",
        "[ERR] ",
    };
    // Each marker is checked on its own, so a failure names every missing text.
    for (const char* m : markers) EXPECT_NE(t.find(m), string::npos) << "missing: " << m;

    // Every line shape of the grammar, including the CPU-idle column.
    int full_cpu = 0, timestamped = 0, prefixed = 0, execute = 0, plain = 0, blank = 0;
    // UUID-width prefix, space, timestamp with microseconds, CPU-idle percentage with two
    // decimals, then a bracketed level.
    const std::regex cpu(
        R"(^.{36} \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} \d{1,3}\.\d\d% \[[A-Z]+\] )");
    // The checks run in order: blank, UUID with a timestamp at 37, UUID only, timestamp at 0,
    // everything else. A UUID-and-timestamp line without the CPU column is counted nowhere.
    for (string_view line : split_lines(t)) {
        if (line.empty()) {
            ++blank;
        } else if (uuid_at(line, 0) && year_at(line, 37)) {
            full_cpu += std::regex_search(line.begin(), line.end(), cpu) ? 1 : 0;
        } else if (uuid_at(line, 0)) {
            ++prefixed;
            // Offset 37 is the 36 UUID characters plus the space after them.
            execute += line.substr(37).starts_with("EXECUTE ") ? 1 : 0;
        } else if (year_at(line, 0)) {
            ++timestamped;
        } else {
            ++plain;
        }
    }
    EXPECT_GT(full_cpu, 1000);
    EXPECT_GT(timestamped, 50);
    EXPECT_GT(prefixed, 1000);
    EXPECT_GT(execute, 50);
    EXPECT_GT(plain, 3);
    EXPECT_GT(blank, 0);
}

// The project's own line grammar and classifier see every line kind and every message
// category a FreeSWITCH log has.
TEST_F(LoggenTest, ParserSeesEveryLineKindAndMessageCategory) {
    using tessly::core::Category;
    using tessly::core::LineKind;
    std::map<LineKind, int> kinds;
    std::set<Category> categories;
    int full_with_cpu = 0;
    for (string_view line : split_lines(text())) {
        const auto parsed = tessly::core::parse_line(line);
        ++kinds[parsed.kind];
        // A full line counts only when the parser found all three of the CPU-idle value, the level
        // and the source.
        if (parsed.kind == LineKind::Full && parsed.cpu_idle && parsed.level && parsed.source)
            ++full_with_cpu;
        // Blank lines are not classified, so their category never enters the set.
        if (parsed.kind != LineKind::Blank)
            categories.insert(tessly::core::classify(parsed.message).category());
    }
    EXPECT_GT(full_with_cpu, 1000);
    for (LineKind k : {LineKind::Full, LineKind::Timestamped, LineKind::UuidPrefixed,
                       LineKind::Plain, LineKind::Blank})
        EXPECT_GT(kinds[k], 0) << "line kind " << static_cast<int>(k);
    // The grammar must never fall back to UuidAfterJunk on this log.
    EXPECT_EQ(kinds[LineKind::UuidAfterJunk], 0);
    for (Category c : tessly::core::all_categories()) {
        // These two categories are not required from this single generated file.
        if (c == Category::FileChange || c == Category::DateChange) continue;
        EXPECT_TRUE(categories.count(c)) << "category " << tessly::core::category_name(c);
    }
}

TEST_F(LoggenTest, ManifestAgreesWithTheLogText) {
    const Manifest m(work_dir() / "a.man");
    const string t = text();
    const auto index = by_uuid(t);

    const auto files = m.all("file");
    ASSERT_EQ(files.size(), 1u);
    // In a file row, field 3 is the byte size and field 4 the number of line feeds.
    EXPECT_EQ(files[0][3], std::to_string(t.size()));
    EXPECT_EQ(files[0][4], std::to_string(std::count(t.begin(), t.end(), '\n')));

    std::map<string, std::vector<std::vector<string>>> legs;
    // Legs are grouped by call id (field 1) in manifest order, so call_legs[0] is the call's first
    // leg. Field 2 is the leg UUID and field 4 its channel name.
    for (auto& leg : m.all("leg")) legs[leg[1]].push_back(leg);

    int finished = 0;
    for (const auto& call : m.all("call")) {
        SCOPED_TRACE("call " + call[1] + " (" + call[2] + ")");
        // operator[] creates an empty group for a call with no legs, which the assertion below
        // reports.
        const auto& call_legs = legs[call[1]];
        ASSERT_FALSE(call_legs.empty());
        for (const auto& leg : call_legs) {
            const auto it = index.find(leg[2]);
            ASSERT_NE(it, index.end()) << "leg " << leg[2] << " never logged";
            // A leg's New Channel line ends with its UUID in brackets.
            const string new_channel = "[" + leg[2] + "]";
            EXPECT_TRUE(std::any_of(it->second.begin(), it->second.end(), [&](string_view l) {
                return l.find(" New Channel ") != string_view::npos && l.ends_with(new_channel);
            }));
            EXPECT_TRUE(
                std::any_of(it->second.begin(), it->second.end(),
                            [&](string_view l) { return l.find(leg[4]) != string_view::npos; }))
                << "channel name " << leg[4];
        }
        // This lookup cannot fail, because the loop above asserted that every leg is in the index.
        const auto& a = index.find(call_legs[0][2])->second;
        // The first leg starts the call and is routed to the callee in the first context.
        EXPECT_EQ(a.front().substr(37, 26), call[6]);
        const auto processing = std::find_if(a.begin(), a.end(), [](string_view l) {
            return l.find("] mod_dialplan_xml.c:639 Processing ") != string_view::npos;
        });
        ASSERT_NE(processing, a.end());
        // The dialplan line ends with the destination (field 4) and context (field 5), and holds
        // the caller number (field 3) in angle brackets.
        EXPECT_TRUE(processing->ends_with(">->" + call[4] + " in context " + call[5]))
            << *processing;
        EXPECT_NE(processing->find("<" + call[3] + ">"), string_view::npos) << *processing;
        // Field 9 names the conference, or holds "-" when the call joins none.
        const bool in_conference = call[9] != "-";
        if (in_conference) {
            EXPECT_TRUE(std::any_of(a.begin(), a.end(), [&](string_view l) {
                return l.find("conference(" + call[9] + "@default)") != string_view::npos ||
                       l.find("inline[conference:" + call[9] + "@default") != string_view::npos;
            }));
        }
        // A "-" end time (field 7) marks a call still running when the log ends; only finished
        // calls get the hangup and teardown checks.
        if (call[7] == "-") continue;
        ++finished;
        // A leaving-conference line must appear exactly when the call was in a conference.
        EXPECT_EQ(in_conference, std::any_of(a.begin(), a.end(), [](string_view l) {
                      return l.find("Channel leaving conference") != string_view::npos;
                  }));
        // The hangup line must end with the cause from field 8 in brackets.
        EXPECT_TRUE(std::any_of(a.begin(), a.end(),
                                [&](string_view l) {
                                    return l.find(" Hangup ") != string_view::npos &&
                                           l.ends_with("] [" + call[8] + "]");
                                }))
            << "no hangup with cause " << call[8];
        for (const auto& leg : call_legs) {
            const auto& lines = index.find(leg[2])->second;
            EXPECT_TRUE(lines.back().ends_with("State DESTROY going to sleep")) << lines.back();
            // Fixed-width, zero-padded timestamps sort as strings in time order, so this checks
            // that each leg's last line is no later than the call's end time.
            EXPECT_LE(string(lines.back().substr(37, 26)), call[7]);
        }
    }
    EXPECT_GT(finished, 10);
    const auto needle = m.all("needle");
    ASSERT_EQ(needle.size(), 1u);
    EXPECT_TRUE(index.count(needle[0][1]));
}

TEST(LoggenFaults, RatesOfOneCutEveryLongLineAndTaintEveryCallerName) {
    const fs::path log = work_dir() / "faults.log";
    const fs::path man = work_dir() / "faults.man";
    ASSERT_EQ(loggen("--out " + log.string() + " --size 1M --seed 3 --cps 0.3 --cut-rate 1 " +
                     "--bad-utf8-rate 1 --manifest " + man.string()),
              0);
    const string t = read_file(log);
    int long_lines = 0, invalid = 0;
    for (string_view line : split_lines(t)) {
        // Lines of every length are checked, long glued ones included, so the total can be
        // compared with the manifest count.
        invalid += valid_utf8(line) ? 0 : 1;
        // Only lines of at least 2047 bytes can hold a glued record.
        if (line.size() < 2047) continue;
        ++long_lines;
        // mod_logfile's buffer keeps 2047 bytes; the next record follows without a line feed.
        EXPECT_TRUE(uuid_at(line, 2047) || year_at(line, 2047)) << line.substr(2000, 100);
    }
    EXPECT_GT(long_lines, 3);
    EXPECT_NE(t.back(), '\n');  // the active log ends inside a line
    const auto faults = Manifest(man).all("faults");
    ASSERT_EQ(faults.size(), 1u);
    // The faults row holds cut_lines, invalid_utf8_lines and truncated_last_line as key=value
    // fields 1 to 3.
    EXPECT_EQ(faults[0][2], "invalid_utf8_lines=" + std::to_string(invalid));
    EXPECT_EQ(faults[0][3], "truncated_last_line=1");
    // Only a lower bound is checked: every glued line seen here must be covered by a recorded cut.
    const int cut = std::stoi(faults[0][1].substr(faults[0][1].find('=') + 1));
    EXPECT_GE(cut, long_lines);
}

// The project's entry stream finds every record the generator glued at the buffer cut, and
// every line belongs to an entry.
TEST(LoggenFaults, EntryStreamRepairsEveryGluedRecord) {
    const fs::path log = work_dir() / "glued.log";
    const fs::path man = work_dir() / "glued.man";
    ASSERT_EQ(loggen("--out " + log.string() + " --size 1M --seed 8 --cps 0.3 --cut-rate 1 " +
                     "--manifest " + man.string()),
              0);
    const string t = read_file(log);
    std::vector<string> decoded;
    string storage;
    // Each decoded text is copied into its own string before the next call, since the same storage
    // is handed to every call.
    for (string_view line : split_lines(t))
        decoded.emplace_back(tessly::core::decode_line(line, storage).text);
    tessly::core::EntryStream stream(
        std::make_unique<tessly::core::MemoryLineSource>(std::move(decoded)));

    const Manifest m(man);
    std::set<string> legs;
    for (const auto& leg : m.all("leg")) legs.insert(leg[2]);
    std::size_t record_cuts = 0, cut_lines = 0, new_channels = 0;
    // Reads entries until the stream returns none.
    while (auto entry = stream.next()) {
        for (const auto& w : entry->warnings)
            record_cuts += w.kind == tessly::core::EntryWarning::Kind::RecordCut ? 1 : 0;
        cut_lines += entry->cut_lines.size();
        if (entry->message.starts_with("New Channel ")) ++new_channels;
        if (entry->uuid) {
            // Any entry that carries a UUID must belong to a leg listed in the manifest.
            EXPECT_TRUE(legs.count(*entry->uuid)) << *entry->uuid;
        }
    }
    const auto faults = m.all("faults");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0][1], "cut_lines=" + std::to_string(cut_lines));
    // Each cut line found must come with exactly one RecordCut warning, and the total must equal
    // the manifest count.
    EXPECT_EQ(record_cuts, cut_lines);
    EXPECT_GT(cut_lines, 3u);
    // One New Channel entry per leg shows that no glued New Channel record was lost or doubled.
    EXPECT_EQ(new_channels, legs.size());
    // Every line, including text split off at a cut, must end up inside some entry.
    EXPECT_EQ(stream.counters().orphan_lines, 0u);
}

TEST(LoggenFaults, RatesOfZeroGiveACleanLogWithoutCpuColumn) {
    const fs::path log = work_dir() / "clean.log";
    const fs::path man = work_dir() / "clean.man";
    ASSERT_EQ(loggen("--out " + log.string() + " --size 1M --seed 3 --cut-rate 0 " +
                     "--bad-utf8-rate 0 --no-truncate --no-cpu-idle --manifest " + man.string()),
              0);
    const string t = read_file(log);
    ASSERT_FALSE(t.empty());
    // With --no-truncate the file ends with a complete line.
    EXPECT_EQ(t.back(), '\n');
    for (string_view line : split_lines(t)) {
        EXPECT_LT(line.size(), 2047u);
        EXPECT_TRUE(valid_utf8(line));
        // Offset of the timestamp: 37 after a UUID prefix, 0 on a timestamped line, npos when the
        // line has none.
        const size_t ts = uuid_at(line, 0) && year_at(line, 37) ? 37
                          : year_at(line, 0)                    ? 0
                                                                : string::npos;
        // The timestamp is 26 characters plus a space. Without the CPU column, byte ts+27 must
        // open the level bracket, as in "… hh:mm:ss.ffffff [DEBUG]".
        if (ts != string::npos && line.size() > ts + 27) {
            EXPECT_EQ(line[ts + 27], '[') << line;
        }
    }
    const auto faults = Manifest(man).all("faults");
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0][1], "cut_lines=0");
    EXPECT_EQ(faults[0][2], "invalid_utf8_lines=0");
    EXPECT_EQ(faults[0][3], "truncated_last_line=0");
}

// The written clock steps back now and then, never so far that a line is more than 10
// minutes earlier than one written before it.
TEST(LoggenFaults, ClockStepsBackAtMostTenMinutes) {
    const fs::path log = work_dir() / "steps.log";
    // No seed is given, so the generator's default is used, and 1200 is passed as --clock-steps.
    ASSERT_EQ(loggen("--out " + log.string() + " --size 2M --cps 0.01 --clock-steps 1200"), 0);
    const string t = read_file(log);
    int steps = 0;
    std::optional<int> previous;
    int latest = 0;
    for (string_view line : split_lines(t)) {
        const size_t ts = uuid_at(line, 0) && year_at(line, 37) ? 37 : 0;
        // Lines without a timestamp, or too short to hold the clock, are skipped.
        if (!year_at(line, ts) || line.size() < ts + 19) continue;
        // The clock is HH:MM:SS at ts+11, after the date and a space; "01:02:03" becomes 3723
        // seconds.
        const string_view clock = line.substr(ts + 11, 8);
        const int second = std::stoi(string(clock.substr(0, 2))) * 3600 +
                           std::stoi(string(clock.substr(3, 2))) * 60 +
                           std::stoi(string(clock.substr(6, 2)));
        // A step is counted whenever a line's clock is earlier than the line just before it.
        if (previous && second < *previous) ++steps;
        latest = std::max(latest, second);
        // latest is the running maximum, so each line must lie within 600 seconds of the latest
        // time written so far, not just of the previous line.
        EXPECT_LE(latest - second, 600) << line;
        previous = second;
    }
    EXPECT_GE(steps, 2);
}

TEST(LoggenDirectory, RotatedFilesAreNamedByStampOlderHalfXzAndTheNeedleIsInOneFile) {
    const fs::path dir = work_dir() / "rotated";
    const fs::path man = work_dir() / "rotated.man";
    fs::create_directories(dir);
    // A stale rotated file with an old stamp. The exact count of six below shows the generator
    // replaced it rather than leaving it beside the new files.
    std::ofstream(dir / "freeswitch.log.2001-01-01-00-00-00") << "stale\n";  // replaced
    ASSERT_EQ(loggen("--dir " + dir.string() +
                     " --files 6 --size 3M --seed 5 --cps 0.3 --manifest " + man.string()),
              0);
    std::vector<string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // "freeswitch.log" sorts first because it is a prefix of every rotated name. Fixed-width
    // stamps then sort oldest first.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "freeswitch.log");
    const std::regex rotated(R"(freeswitch\.log\.(\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d)(\.xz)?)");
    std::vector<string> stamps;
    int xz = 0;
    for (size_t i = 1; i < names.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(names[i], match, rotated)) << names[i];
        stamps.push_back(match[1]);
        const bool compressed = match[2].matched;
        xz += compressed ? 1 : 0;
        // After sorting, names[1] to names[3] are the three oldest rotated files.
        EXPECT_EQ(compressed, i <= 3) << "the three oldest are compressed: " << names[i];
    }
    EXPECT_EQ(xz, 3);
    // greater_equal finds the first pair that is not rising, so finding none means the stamps
    // strictly increase and none repeats.
    EXPECT_TRUE(std::adjacent_find(stamps.begin(), stamps.end(), std::greater_equal<>()) ==
                stamps.end());

    const Manifest m(man);
    std::map<string, string> texts;
    for (const auto& f : m.all("file")) {
        SCOPED_TRACE(f[2]);
        const fs::path p = dir / f[2];
        ASSERT_TRUE(fs::exists(p));
        // Field 2 is the file name and field 7 the compression. Sizes and line counts in fields 3
        // and 4 are checked against the decompressed text.
        texts[f[2]] = f[7] == "xz" ? xz_decompress(p) : read_file(p);
        const string& t = texts[f[2]];
        EXPECT_EQ(f[3], std::to_string(t.size()));
        EXPECT_EQ(f[4], std::to_string(std::count(t.begin(), t.end(), '\n')));
        // Every file whose field 1 is not "0" must contain the start-of-log notice.
        if (f[1] != "0") {
            EXPECT_NE(t.find("New log started."), string::npos);
        }
    }
    // Six distinct names mean every file in the manifest was read once.
    ASSERT_EQ(texts.size(), 6u);

    const auto needle = m.all("needle");
    ASSERT_EQ(needle.size(), 1u);
    // The needle UUID (field 1) must appear in exactly one file, the one named in field 2.
    int holders = 0;
    for (const auto& [name, t] : texts) {
        if (t.find(needle[0][1]) == string::npos) continue;
        ++holders;
        EXPECT_EQ(name, needle[0][2]);
    }
    EXPECT_EQ(holders, 1);
    // Every leg UUID must appear in at least one of the files.
    for (const auto& leg : m.all("leg")) {
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& kv) {
            return kv.second.find(leg[2]) != string::npos;
        })) << leg[2];
    }
}

}  // namespace
