// The simulated switch: calls arrive at a set rate, each call is a coroutine that writes its
// legs' log lines and sleeps while simulated time passes, and a scheduler interleaves them in
// time order the way a busy FreeSWITCH interleaves its sessions in one log.
#pragma once

#include <array>
#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "civil_time.h"
#include "log_writer.h"
#include "options.h"
#include "random.h"
#include "task.h"

namespace loggen {

// One channel of a call.
struct Leg {
    Uuid uuid{};
    std::string name;         // channel name as FreeSWITCH logs it
    std::string role;         // a, b, transfer, loopback-a, loopback-b
    std::string remote_ip;    // signalling and media address of the far end
    std::string sip_call_id;  // the SIP Call-ID of the INVITE that created it, if received
    int local_port = 0;       // local RTP port
    int remote_port = 0;      // far end RTP port
    int session_no = 0;       // FreeSWITCH's session counter at creation
    const char* callstate = "DOWN";
    bool sofia = true;  // sofia endpoint (false: loopback)
    bool alive = false;
};

struct Call {
    std::uint64_t id = 0;
    std::string kind;
    std::vector<std::unique_ptr<Leg>> legs;
    std::string caller;       // caller id number of the first leg
    std::string caller_name;  // may carry invalid UTF-8 (Latin-1) on purpose
    std::string callee;       // number dialled by the first leg
    std::string context;      // first dialplan context of the first leg
    std::string cause;        // hangup cause of the first leg
    std::string conference;   // conference room joined, if any
    bool background = false;  // housekeeping job, not a call
    bool cut_fault = false;   // writes a line longer than mod_logfile's buffer
    Micros start = 0;
    Micros end = -1;
    int first_file = -1;
    int last_file = -1;
    Micros wake = 0;
    std::coroutine_handle<> resume;  // innermost suspended coroutine
    Task task;

    Leg& add_leg(std::string role);
};

// Suspends the current call until simulated time reaches wake.
struct Delay {
    Call& call;
    Micros wake;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept {
        call.wake = wake;
        call.resume = h;
    }
    void await_resume() const noexcept {}
};

// Where the generated text goes and when the current file is full.
class Output {
  public:
    virtual ~Output() = default;
    virtual void open(LogWriter& log) = 0;
    // Called between steps: switches files when the current one is full. Returns false when the
    // whole size has been written and generation must stop.
    virtual bool after_step(LogWriter& log) = 0;
    virtual void close(LogWriter& log) = 0;
    virtual int file_index() const = 0;
    virtual int file_count() const = 0;
    // Tab-separated "file" facts for the manifest, and the name of file i.
    virtual std::string manifest_lines() const = 0;
    virtual std::string file_name(int index) const = 0;
};

std::unique_ptr<Output> make_single_output(const Options& options);
std::unique_ptr<Output> make_rotated_output(const Options& options);

class Generator {
  public:
    Generator(const Options& options, LogWriter& log, Output& output);

    // Runs until the output is full (batch) or until stop() / the duration (follow).
    void run();
    void stop() { stopping_ = true; }

    std::string manifest() const;

    // ---- used by the call scenarios ----
    Rng rng;
    LogWriter& log;
    const Options& options;

    Delay sleep(Call& call, Micros d) { return Delay{call, log.now() + d}; }
    Delay sleep_ms(Call& call, std::int64_t lo, std::int64_t hi) {
        return sleep(call, rng.between(lo, hi) * kMilli);
    }

    void new_uuid(Uuid& out);
    void open_session(Leg& leg);
    void close_session(Leg& leg);
    int live_sessions() const { return live_sessions_; }
    int total_sessions() const { return total_sessions_; }

    // Conference rooms: the member number a joining channel gets, the room's UUID.
    struct Room {
        int members = 0;
        int next_member_id = 1;
        Uuid uuid{};
    };
    Room& room(const std::string& name);

  private:
    struct Wake {
        Micros when;
        std::uint64_t seq;
        Call* call;
        bool operator>(const Wake& o) const { return when != o.when ? when > o.when : seq > o.seq; }
    };

    void start_call(Micros t);
    void start_background();
    void step(Call& call);
    void finish_call(Call& call);
    void record_call(const Call& call, bool finished);
    Micros next_arrival_gap();
    void pace(Micros t);
    void tick_cpu(Micros t);
    void step_clock(Micros t);
    void write_tail();

    Output& output_;
    std::priority_queue<Wake, std::vector<Wake>, std::greater<>> queue_;
    std::vector<std::unique_ptr<Call>> calls_;  // live calls and background jobs
    std::uint64_t next_call_id_ = 1;
    std::uint64_t seq_ = 0;
    Micros next_arrival_ = 0;
    Micros next_cpu_tick_ = 0;
    Micros next_clock_step_ = 0;
    Micros clock_offset_ = 0;
    Rng clock_rng_{options.seed ^ 0x636c6f636bULL};  // its own draws: the rest stay the same
    unsigned cpu_idle_ = 9800;
    int live_sessions_ = 0;
    int total_sessions_ = 0;
    std::atomic<bool> stopping_{false};
    std::string call_facts_;
    std::vector<std::string> needle_candidates_;  // per file: a UUID only that file holds
    std::map<std::string, Room> rooms_;           // node-based: references stay valid
    Micros wall_offset_ = 0;                      // follow mode: simulated minus real time
};

// The call scenarios (scenarios.cpp): the coroutine for a new call of a randomly chosen kind.
Task start_scenario(Generator& g, Call& call);
Task background_job(Generator& g, Call& call, int which);
// The lines FreeSWITCH writes when it starts, at the top of a fresh log.
void write_startup(Generator& g);

}  // namespace loggen
