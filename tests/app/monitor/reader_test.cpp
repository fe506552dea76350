#include "app/monitor/reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "app/files/file_lines.h"
#include "app/files/files_test_support.h"
#include "app/monitor/call_table.h"
#include "monitor_test_support.h"

namespace tessly::test {
namespace {

using app::UpdateKind;
using namespace std::chrono_literals;

// A followed log as a script of lines and quiet spells that counts the pulls.
class ScriptedFollow final : public core::LineSource {
  public:
    explicit ScriptedFollow(std::vector<std::optional<std::string>> steps, int* pulls)
        : steps_(std::move(steps)), pulls_(pulls) {}
    core::Pulled pull() override {
        ++*pulls_;
        if (next_ >= steps_.size()) return core::Pulled::end();
        const auto& step = steps_[next_++];
        return step ? core::Pulled::of(*step) : core::Pulled::idle();
    }

  private:
    std::vector<std::optional<std::string>> steps_;
    std::size_t next_ = 0;
    int* pulls_;
};

struct Wired {
    std::unique_ptr<app::Reader> reader;
    app::UpdateReceiver updates;
    app::ForgetSender forget;
    std::vector<app::RowUpdate> received;

    explicit Wired(std::unique_ptr<core::LineSource> source) {
        auto [us, ur] = app::Channel<app::RowUpdate>::make();
        auto [fs, fr] = app::Channel<std::string>::make();
        std::vector<app::MonitorSource> sources;
        sources.push_back({"freeswitch.log", std::move(source)});
        reader = std::make_unique<app::Reader>(std::move(sources), std::move(us), std::move(fr));
        updates = std::move(ur);
        forget = std::move(fs);
    }
    std::vector<app::RowUpdate>& take() {
        received.clear();
        updates.drain(received);
        return received;
    }
};

// A hangup is the last entry of a quiet switch: it must reach the screen when the log goes
// idle, not when the next call starts minutes later.
TEST(Reader, QuietLogHandsOutTheEntryItHolds) {
    int pulls = 0;
    Wired w(std::make_unique<ScriptedFollow>(
        std::vector<std::optional<std::string>>{new_channel(kA, "14:07:09.100000"),
                                                hangup(kA, "14:07:20.000000"), std::nullopt,
                                                new_channel(kB, "14:09:00.000000")},
        &pulls));
    ASSERT_TRUE(w.reader->step());
    ASSERT_TRUE(w.reader->step());
    const auto& got = w.take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].kind, UpdateKind::Ended);
    EXPECT_EQ(pulls, 3);  // the line after the quiet spell was not needed
    while (w.reader->step()) {
    }
    EXPECT_EQ(w.take().size(), 1u);
}

TEST(Reader, ForgottenSessionsAreDropped) {
    int pulls = 0;
    Wired w(std::make_unique<ScriptedFollow>(
        std::vector<std::optional<std::string>>{
            new_channel(kA, "14:07:09.100000"), new_channel(kB, "14:07:09.200000"),
            hangup(kA, "14:07:20.000000"), std::nullopt, hangup(kB, "14:07:30.000000")},
        &pulls));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.reader->step());
    EXPECT_EQ(w.reader->session_count(), 2u);
    w.forget.send(std::string(kA));
    ASSERT_TRUE(w.reader->step());  // drops A before reading on
    EXPECT_EQ(w.reader->session_count(), 1u);
}

// Rows may linger on screen for long (or the leg never had one): the tracker still lets go of a
// leg that ended and was quiet for ten minutes of log time.
TEST(Reader, EndedQuietSessionsLeaveWithoutTheTable) {
    int pulls = 0;
    Wired w(std::make_unique<ScriptedFollow>(
        std::vector<std::optional<std::string>>{
            new_channel(kA, "14:00:00.000000"),
            log_line(kA, "14:00:05.000000",
                     "(sofia/internal/1000@10.0.0.1) Callstate Change ACTIVE -> HANGUP"),
            new_channel(kB, "14:09:00.000000"), new_channel(kC, "14:10:05.000000")},
        &pulls));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.reader->step());
    EXPECT_EQ(w.reader->session_count(), 2u);
    ASSERT_TRUE(w.reader->step());  // ten minutes after A hung up: A goes, live B stays
    EXPECT_EQ(w.reader->session_count(), 2u);
    EXPECT_EQ(w.take().size(), 4u);
}

TEST(Reader, StopsWhenTheScreenIsGone) {
    int pulls = 0;
    Wired w(std::make_unique<ScriptedFollow>(
        std::vector<std::optional<std::string>>{new_channel(kA, "14:07:09.100000"),
                                                new_channel(kB, "14:07:10.100000")},
        &pulls));
    w.updates = {};
    EXPECT_FALSE(w.reader->step());
}

// Days of calls with a linger of 0: the tracker holds the calls in progress, not every call
// it ever saw. The screen side runs every few entries, as its 100 ms cycle would.
TEST(Reader, SessionCountStaysBoundedWithoutLinger) {
#ifndef TESSLY_LOGGEN
    GTEST_SKIP() << "needs loggen";
#else
    ScratchDir dir;
    const auto log = dir / "freeswitch.log";
    const std::string cmd = std::string(TESSLY_LOGGEN) + " --out " + log.string() +
                            " --size 64M --cps 3 --seed 11 --manifest " +
                            (dir / "manifest").string() + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::set<std::string> legs;
    std::ifstream manifest(dir / "manifest");
    for (std::string line; std::getline(manifest, line);)
        if (line.starts_with("leg\t")) legs.insert(line);
    ASSERT_GT(legs.size(), 3000u);

    LogCapture quiet;  // the generator writes some caller names in Latin-1
    auto opened = app::open_lines(log);
    ASSERT_TRUE(opened) << opened.error;
    Wired w(std::move(opened.value));
    app::CallTable table({}, std::move(w.forget), 0s);
    std::size_t most = 0;
    std::size_t shown = 0;
    for (std::size_t step = 1; w.reader->step(); ++step) {
        if (step % 64) continue;
        for (const auto& u : w.take()) table.apply_update(u);
        table.expire_lingering();
        most = std::max(most, w.reader->session_count());
        shown = std::max(shown, table.size());
    }
    // Besides the rows on screen, only the legs that never announced themselves.
    EXPECT_GT(shown, 100u);
    EXPECT_LE(most, shown + 50) << "most sessions " << most << " of " << legs.size();
    EXPECT_LT(most * 4, legs.size());
#endif
}

}  // namespace
}  // namespace tessly::test
