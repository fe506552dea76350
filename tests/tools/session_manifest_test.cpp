// The session tracker against the log generator's own account of what it wrote: a generated
// log runs through the entry stream and the tracker, and every call of the manifest must come
// out with the legs, caller, callee, context, hangup cause and conference the generator made.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/file_lines.h"
#include "core/entry/entry_stream.h"
#include "core/session/session_tracker.h"

namespace {

namespace fs = std::filesystem;
using std::string;
using tessly::core::EntryStream;
using tessly::core::SessionState;
using tessly::core::TrackedEntryStream;

struct Leg {
    string uuid;
    string role;  // a, b, transfer, loopback-a, loopback-b
    string name;
};

struct Call {
    string id, kind, caller, callee, context, end, cause, conference;
    std::vector<Leg> legs;

    bool finished() const { return end != "-"; }
    const Leg* leg(const string& role) const {
        for (const auto& l : legs)
            if (l.role == role) return &l;
        return nullptr;
    }
    bool has_loopback() const { return leg("loopback-a") || leg("loopback-b"); }
};

std::vector<string> split_tabs(const string& line) {
    std::vector<string> fields;
    std::istringstream in(line);
    string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// The "call" and "leg" rows of a manifest, calls in manifest order.
std::vector<Call> read_calls(const fs::path& manifest) {
    std::vector<Call> calls;
    std::map<string, std::size_t> by_id;
    std::ifstream in(manifest);
    string line;
    while (std::getline(in, line)) {
        const auto f = split_tabs(line);
        if (f.size() == 10 && f[0] == "call") {
            by_id[f[1]] = calls.size();
            calls.push_back({f[1], f[2], f[3], f[4], f[5], f[7], f[8], f[9], {}});
        } else if (f.size() == 5 && f[0] == "leg") {
            const auto it = by_id.find(f[1]);
            if (it != by_id.end()) calls[it->second].legs.push_back({f[2], f[3], f[4]});
        }
    }
    return calls;
}

// What the stream showed of one channel over the whole run, beyond its final state.
struct Seen {
    std::set<string> other_legs;   // every other_leg a view carried
    std::set<string> conferences;  // every conference a view was in
    bool ended = false;            // as of the latest view
    // Live loopback halves of other calls named like this one's partner when this
    // loopback B-leg appeared: more than none makes the pair ambiguous.
    int rival_partners = 0;
};

class SessionManifest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = fs::temp_directory_path() / ("session_manifest_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // A switch busy enough (a new call every five seconds, calls lasting minutes) that
        // calls overlap, rooms have several members and loopback halves of different calls
        // are live at once, yet most calls end within the log.
        const string cmd = string(TESSLY_LOGGEN) + " --out " + (dir_ / "log").string() +
                           " --manifest " + (dir_ / "manifest").string() +
                           " --size 4M --seed 3 --cps 0.2 --cut-rate 0.05 >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
        calls_ = new std::vector<Call>(read_calls(dir_ / "manifest"));
        track(dir_ / "log");
    }
    static void TearDownTestSuite() {
        delete calls_;
        delete tracked_;
        delete seen_;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    static void track(const fs::path& log) {
        auto opened = tessly::app::open_lines(log);
        ASSERT_TRUE(opened) << opened.error;
        std::map<string, std::pair<string, string>> loopback_b;  // uuid -> (partner name, call)
        std::map<string, std::pair<string, string>> loopback_a;  // uuid -> (name, call)
        for (const Call& c : *calls_)
            for (const Leg& l : c.legs) {
                if (l.role == "loopback-b")
                    loopback_b[l.uuid] = {l.name.substr(0, l.name.size() - 1) + "a", c.id};
                if (l.role == "loopback-a") loopback_a[l.uuid] = {l.name, c.id};
            }
        seen_ = new std::map<string, Seen>();
        tracked_ = new TrackedEntryStream<EntryStream>(EntryStream(std::move(opened.value)));
        while (auto t = tracked_->next()) {
            if (!t->view) continue;
            const string& uuid = *t->entry.uuid;
            const bool first = !seen_->count(uuid);
            Seen& s = (*seen_)[uuid];
            if (first)
                if (const auto b = loopback_b.find(uuid); b != loopback_b.end())
                    for (const auto& [a_uuid, a] : loopback_a)
                        if (a.first == b->second.first && a.second != b->second.second &&
                            seen_->count(a_uuid) && !seen_->at(a_uuid).ended)
                            ++s.rival_partners;
            if (t->view->other_leg) s.other_legs.insert(*t->view->other_leg);
            if (t->view->conference) s.conferences.insert(t->view->conference->name);
            s.ended = tessly::core::is_ended(*t->view);
        }
    }

    static const SessionState* state(const string& uuid) { return tracked_->session(uuid); }
    static const Seen& seen(const string& uuid) {
        static const Seen kNever;
        const auto it = seen_->find(uuid);
        return it == seen_->end() ? kNever : it->second;
    }
    // Both legs named each other as their other leg at some point.
    static bool linked(const Leg& x, const Leg& y) {
        return seen(x.uuid).other_legs.count(y.uuid) && seen(y.uuid).other_legs.count(x.uuid);
    }

    static inline fs::path dir_;
    static inline std::vector<Call>* calls_ = nullptr;
    static inline TrackedEntryStream<EntryStream>* tracked_ = nullptr;
    static inline std::map<string, Seen>* seen_ = nullptr;
};

TEST_F(SessionManifest, GeneratedLogHasTheCallsWorthChecking) {
    std::map<string, int> kinds;
    int finished = 0, transfers = 0, loopback_pairs = 0;
    for (const Call& c : *calls_) {
        ++kinds[c.kind];
        finished += c.finished();
        transfers += c.leg("transfer") != nullptr;
        loopback_pairs += c.leg("loopback-b") != nullptr;
    }
    for (const char* kind :
         {"local", "video", "outbound", "inbound", "ivr", "conference", "loopback"})
        EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_GT(finished, 80);
    EXPECT_GT(transfers, 0);
    EXPECT_GT(loopback_pairs, 10);
}

TEST_F(SessionManifest, EveryLegIsTrackedUnderItsChannelName) {
    for (const Call& c : *calls_)
        for (const Leg& l : c.legs) {
            const SessionState* s = state(l.uuid);
            ASSERT_NE(s, nullptr) << "call " << c.id << " " << l.role << " " << l.uuid;
            EXPECT_EQ(s->channel_name.value_or("-"), l.name) << "call " << c.id << " " << l.role;
        }
}

TEST_F(SessionManifest, FirstLegHasTheCallersCallerCalleeContextAndCause) {
    for (const Call& c : *calls_) {
        const Leg* a = c.leg("a");
        ASSERT_NE(a, nullptr) << "call " << c.id;
        const SessionState* s = state(a->uuid);
        ASSERT_NE(s, nullptr) << "call " << c.id;
        const string at = "call " + c.id + " (" + c.kind + ")";
        // A call cut off by the end of the log may not have reached its dialplan yet.
        if (c.finished() || s->first_context) {
            EXPECT_EQ(s->caller.value_or("-"), c.caller) << at;
            EXPECT_EQ(s->first_destination.value_or("-"), c.callee) << at;
            EXPECT_EQ(s->first_context.value_or("-"), c.context) << at;
        }
        if (s->caller_id_number) {
            EXPECT_EQ(*s->caller_id_number, c.caller) << at;
        }
        if (c.finished()) {
            ASSERT_TRUE(s->hangup_cause) << at;
            EXPECT_EQ(tessly::core::hangup_cause_name(*s->hangup_cause), c.cause) << at;
        }
    }
}

TEST_F(SessionManifest, LegsOfACallAreLinkedToEachOtherAndNeverToAnotherCall) {
    int pairs = 0, ambiguous = 0;
    for (const Call& c : *calls_) {
        const string at = "call " + c.id + " (" + c.kind + ")";
        std::set<string> own;
        for (const Leg& l : c.legs) own.insert(l.uuid);
        for (const Leg& l : c.legs)
            for (const string& other : seen(l.uuid).other_legs)
                EXPECT_TRUE(own.count(other)) << at << ": " << l.role << " linked to " << other;
        if (!c.finished()) continue;

        const Leg* a = c.leg("a");
        const Leg* b = c.leg("b");
        const Leg* x = c.leg("transfer");
        const Leg* la = c.leg("loopback-a");
        const Leg* lb = c.leg("loopback-b");
        // A bridge that was answered says "Originate Resulted in Success" with the B-leg's
        // UUID; without an answer only origination_uuid or the dialled name can link them.
        const bool answered = b && !c.has_loopback() && c.cause == "NORMAL_CLEARING";
        if (answered) {
            EXPECT_TRUE(linked(*a, *b)) << at << ": A and B";
        }
        if (x) {
            EXPECT_TRUE(linked(*b, *x)) << at << ": B and the transfer leg";
        }
        if (la) {
            EXPECT_TRUE(linked(*a, *la)) << at << ": A and loopback-a";
        }
        // With another call's half of the same name live, the tracker rightly links neither.
        if (la && lb && seen(lb->uuid).rival_partners == 0) {
            EXPECT_TRUE(linked(*la, *lb)) << at << ": loopback halves";
            ++pairs;
        } else if (la && lb) {
            EXPECT_TRUE(seen(lb->uuid).other_legs.empty()) << at << ": ambiguous loopback-b";
            ++ambiguous;
        }
    }
    EXPECT_GT(pairs, 5);
}

TEST_F(SessionManifest, ConferenceCallersWereInTheirRoomAndNobodyElseInAny) {
    int rooms = 0;
    for (const Call& c : *calls_)
        for (const Leg& l : c.legs) {
            const auto& in = seen(l.uuid).conferences;
            const string at = "call " + c.id + " " + l.role;
            if (c.conference != "-" && l.role == "a" && c.finished()) {
                EXPECT_EQ(in, std::set<string>{c.conference}) << at;
                // The caller left before hanging up: no longer a member.
                EXPECT_FALSE(state(l.uuid)->conference) << at;
                ++rooms;
            } else if (c.conference == "-") {
                EXPECT_TRUE(in.empty()) << at;
            }
        }
    EXPECT_GT(rooms, 8);
}

// Borrowing entries in place (`advance`) tracks exactly what taking them by value (`next`)
// does: the same entries, warnings included, and the same state after every one of them.
TEST_F(SessionManifest, EntriesBorrowedInPlaceAreTrackedAlike) {
    auto by_value = tessly::app::open_lines(dir_ / "log");
    auto in_place = tessly::app::open_lines(dir_ / "log");
    ASSERT_TRUE(by_value && in_place);
    TrackedEntryStream<EntryStream> a(EntryStream(std::move(by_value.value)));
    TrackedEntryStream<EntryStream> b(EntryStream(std::move(in_place.value)));
    std::size_t entries = 0, views = 0;
    while (auto x = a.next()) {
        auto y = b.advance();
        ASSERT_TRUE(y) << "entry " << entries;
        ASSERT_EQ(x->entry.line_number, y->entry.line_number);
        EXPECT_EQ(x->entry.message, y->entry.message);
        EXPECT_EQ(x->entry.warnings, y->entry.warnings) << x->entry.line_number;
        ASSERT_EQ(x->view == nullptr, y->view == nullptr) << x->entry.line_number;
        if (x->view) {
            EXPECT_EQ(*x->view, *y->view) << x->entry.line_number;
            ++views;
        }
        ++entries;
    }
    EXPECT_FALSE(b.advance());
    EXPECT_EQ(a.tracker().session_count(), b.tracker().session_count());
    EXPECT_GT(views, 1000u);
}

}  // namespace
