/*
 * Runs the simulation. `run` sets the simulated start, starts three background jobs, then loops.
 * Each pass takes either the next Poisson arrival or the earliest sleeping coroutine from a
 * min-heap keyed by wake time and sequence number. `step` resumes a call's innermost coroutine,
 * then either finishes the call or requeues it at the `call.wake` that `Delay` stored. Before each
 * step the loop moves the log's time, clock offset and CPU column. Finished calls become
 * tab-separated facts and needle candidates, which `manifest` assembles after the run.
 */
#include "generator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace loggen {

// Legs are held by `unique_ptr`, so the returned reference stays valid when later `add_leg` calls
// grow the vector.
Leg& Call::add_leg(std::string role) {
    legs.push_back(std::make_unique<Leg>());
    legs.back()->role = std::move(role);
    return *legs.back();
}

Generator::Generator(const Options& opts, LogWriter& writer, Output& output)
    : rng(opts.seed), log(writer), options(opts), output_(output) {}

// Fills 32 hex digits from two 64-bit draws, lowest nibble first: `bit` counts only non-dash
// positions. So `hi` supplies text 0-7, 9-12 and 14-17, and `lo` supplies 19-22 and 24-35. The
// text is exactly 36 bytes with no terminator.
void Generator::new_uuid(Uuid& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::uint64_t hi = rng.next();
    std::uint64_t lo = rng.next();
    int bit = 0;
    for (int i = 0; i < 36; ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            out.text[i] = '-';
            continue;
        }
        unsigned nibble;
        if (bit < 16) {
            nibble = static_cast<unsigned>(hi >> (bit * 4)) & 15;
        } else {
            nibble = static_cast<unsigned>(lo >> ((bit - 16) * 4)) & 15;
        }
        ++bit;
        // Position 19 keeps the drawn nibble's low two bits under a set high bit, so it is always
        // one of 8, 9, a or b.
        if (i == 14) nibble = 4;                 // version 4
        if (i == 19) nibble = 8 | (nibble & 3);  // RFC 4122 variant
        out.text[i] = kHex[nibble];
    }
}

// `session_no` is a 1-based running count that never decreases; `live_sessions_` drops only
// through `close_session`.
void Generator::open_session(Leg& leg) {
    ++live_sessions_;
    ++total_sessions_;
    leg.session_no = total_sessions_;
    leg.alive = true;
}

void Generator::close_session(Leg& leg) {
    // A second close of the same leg leaves the live count unchanged.
    if (!leg.alive) return;
    leg.alive = false;
    --live_sessions_;
}

Generator::Room& Generator::room(const std::string& name) {
    // `operator[]` creates a default `Room` (no members, next member id 1) the first time a name
    // is used.
    return rooms_[name];
}

Micros Generator::next_arrival_gap() {
    // Poisson arrivals: exponential gaps with mean 1/cps seconds.
    const double u = rng.unit();
    // Inverse-transform sampling. For example, with cps 10 and u 0.5 the gap is ln 2 / 10 ≈ 0.0693
    // s, or 69314 µs.
    const double seconds = -std::log(1.0 - u) / options.cps;
    // The 1 µs floor keeps successive arrival times strictly increasing.
    return std::max<Micros>(1, static_cast<Micros>(seconds * 1e6));
}

void Generator::tick_cpu(Micros t) {
    // At most one adjustment per simulated second, however many steps fall inside it.
    if (t < next_cpu_tick_) return;
    next_cpu_tick_ = t + kSecond;
    // Random walk in hundredths of a percent, clamped to 85.00%-100.00%. For example, 9800 plus a
    // step of 17 gives 9817, which prints as "98.17%".
    const int step = static_cast<int>(rng.below(61)) - 30;
    int v = static_cast<int>(cpu_idle_) + step;
    v = std::clamp(v, 8500, 10000);
    cpu_idle_ = static_cast<unsigned>(v);
    log.set_cpu_idle(cpu_idle_);
}

void Generator::start_call(Micros t) {
    auto call = std::make_unique<Call>();
    call->id = next_call_id_++;
    call->start = t;
    // `step` runs the new coroutine at once, so the call's first lines carry its arrival time `t`.
    call->task = start_scenario(*this, *call);
    call->resume = call->task.handle();
    Call& ref = *call;
    calls_.push_back(std::move(call));
    step(ref);
}

void Generator::start_background() {
    // Three jobs, selected by `which` 0, 1 and 2; the `background` flag keeps them out of the call
    // facts and needle candidates.
    for (int which = 0; which < 3; ++which) {
        auto job = std::make_unique<Call>();
        job->background = true;
        job->task = background_job(*this, *job, which);
        job->resume = job->task.handle();
        Call& ref = *job;
        calls_.push_back(std::move(job));
        step(ref);
    }
}

void Generator::step(Call& call) {
    // `first_file` is set once and `last_file` after every resume, so `finish_call` can tell
    // whether all of a call's lines landed in one file.
    if (call.first_file < 0) call.first_file = output_.file_index();
    call.resume.resume();
    call.last_file = output_.file_index();
    if (call.task.done()) {
        finish_call(call);
        return;
    }
    // `call.wake` was stored by the `Delay` the coroutine awaited. `seq_` breaks ties, so calls
    // waking at the same time resume in the order they were queued.
    queue_.push(Wake{call.wake, seq_++, &call});
}

void Generator::finish_call(Call& call) {
    call.end = log.now();
    if (!call.background) {
        record_call(call, true);
        if (call.first_file == call.last_file && !call.legs.empty()) {
            auto index = static_cast<std::size_t>(call.first_file);
            if (needle_candidates_.size() <= index) needle_candidates_.resize(index + 1);
            // The last call that ends before the middle of its file: a needle a scan cannot find
            // near the start.
            const std::uint64_t middle = options.size / output_.file_count() / 2;
            if (needle_candidates_[index].empty() || log.file_bytes() < middle)
                needle_candidates_[index] = std::string(call.legs.front()->uuid.view());
        }
    }
    // Erasing destroys the `Call` and its coroutine. `step` returns right after `finish_call`, so
    // the reference is not touched again.
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
        if (it->get() == &call) {
            calls_.erase(it);
            break;
        }
    }
}

void Generator::record_call(const Call& call, bool finished) {
    // Empty fields are written as "-". An unfinished call (`finished` false) gets "-" for its end
    // and cause too.
    auto dash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    call_facts_ +=
        "call\t" + std::to_string(call.id) + '\t' + call.kind + '\t' + dash(call.caller) + '\t' +
        dash(call.callee) + '\t' + dash(call.context) + '\t' + timestamp_text(call.start) + '\t' +
        (finished ? timestamp_text(call.end) : std::string("-")) + '\t' +
        (finished ? dash(call.cause) : std::string("-")) + '\t' + dash(call.conference) + '\n';
    for (const auto& leg : call.legs) {
        call_facts_ += "leg\t" + std::to_string(call.id) + '\t' + std::string(leg->uuid.view()) +
                       '\t' + leg->role + '\t' + leg->name + '\n';
    }
    for (const auto& leg : call.legs)
        if (!leg->sip_call_id.empty())
            call_facts_ += "sip\t" + std::to_string(call.id) + '\t' +
                           std::string(leg->uuid.view()) + '\t' + leg->sip_call_id + '\n';
}

void Generator::pace(Micros t) {
    using clock = std::chrono::system_clock;
    for (;;) {
        const Micros real =
            std::chrono::duration_cast<std::chrono::microseconds>(clock::now().time_since_epoch())
                .count();
        // `wall_offset_` turns the simulated time back into real microseconds since the epoch.
        const Micros wait = t - wall_offset_ - real;
        if (wait <= 0 || stopping_) return;
        // Flushes before sleeping so a reader following the file sees every line up to now. Sleeps
        // are capped at 200 ms, so `stop()` is noticed within that time.
        log.flush();
        std::this_thread::sleep_for(std::chrono::microseconds(std::min<Micros>(wait, 200'000)));
    }
}

void Generator::write_tail() {
    // The active log ends inside a line, as when FreeSWITCH is caught in mid-write.
    log.truncated_sys(48, Level::Debug, "sofia.c:2115",
                      "nua_i_outbound: unknown event 8: 102 NAT binding changed");
}

// The written clock steps back now and then, as when NTP corrects a clock that ran fast; the
// simulated time, which orders the calls, goes on. Steps are at least twice their size apart,
// so no line is ever more than 10 minutes later than a line written after it.
void Generator::step_clock(Micros t) {
    if (options.clock_steps <= 0) return;
    const auto every = static_cast<Micros>(options.clock_steps * 1e6);
    // The first call schedules the first step one interval after `t`.
    if (next_clock_step_ == 0) next_clock_step_ = t + every;
    if (t < next_clock_step_) return;
    next_clock_step_ += every;
    // For example, `clock_steps` 300 gives a step every 300 s. The largest step is 150 s, drawn as
    // 1 plus `clock_rng_.below(150)` seconds. Offsets add up, so the written clock falls further
    // behind with each step.
    const Micros largest = std::min<Micros>(every / 2, 600 * kSecond);
    const auto seconds = static_cast<std::uint32_t>(std::max<Micros>(1, largest / kSecond));
    clock_offset_ -= (1 + clock_rng_.below(seconds)) * kSecond;
    log.set_clock_offset(clock_offset_);
}

void Generator::run() {
    Micros start = options.start;
    // Follow mode starts at the real current time plus the local UTC offset (POSIX `localtime_r`,
    // `tm_gmtoff`), so the naive timestamps read as local wall time. The startup lines are written
    // only in batch mode.
    if (options.follow) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const Micros real = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        wall_offset_ = static_cast<Micros>(local.tm_gmtoff) * kSecond;
        start = real + wall_offset_;
    }
    log.set_time(start);
    log.set_cpu_column(options.cpu_idle);
    log.set_cpu_idle(cpu_idle_);
    output_.open(log);
    if (!options.follow) write_startup(*this);
    next_arrival_ = start + next_arrival_gap();
    start_background();
    while (!stopping_) {
        // On a tie the arrival goes first, because of `<=`.
        const bool arrival = queue_.empty() || next_arrival_ <= queue_.top().when;
        const Micros t = arrival ? next_arrival_ : queue_.top().when;
        if (options.follow) {
            // The duration is measured in simulated time since `start`.
            if (options.duration > 0 && t - start >= static_cast<Micros>(options.duration * 1e6))
                break;
            pace(t);
            if (stopping_) break;
        }
        log.set_time(t);
        step_clock(t);
        tick_cpu(t);
        if (arrival) {
            next_arrival_ = t + next_arrival_gap();
            start_call(t);
        } else {
            Call* call = queue_.top().call;
            queue_.pop();
            step(*call);
        }
        // `after_step` may switch to the next file, or return false once the whole size is
        // written.
        if (!output_.after_step(log)) break;
    }
    // Calls still running are recorded without an end or cause.
    for (const auto& call : calls_)
        if (!call->background) record_call(*call, false);
    if (options.truncate_last && !options.follow) write_tail();
    output_.close(log);
    while (!queue_.empty()) queue_.pop();
    calls_.clear();
}

std::string Generator::manifest() const {
    std::string out = "# loggen manifest: tab-separated facts about the generated log\n";
    out += "# file  index name bytes lines first-timestamp last-timestamp plain|xz\n";
    out += "# call  id kind caller callee context start end cause conference (- = none)\n";
    out += "# leg   call-id uuid role channel-name\n";
    out += "# needle uuid file (a UUID that appears in exactly one file)\n";
    out += "# sip   call-id uuid sip-call-id (the SIP Call-ID a leg received its INVITE with)\n";
    out += "seed\t" + std::to_string(options.seed) + '\n';
    out += "size\t" + std::to_string(options.size) + '\n';
    out += output_.manifest_lines();
    out += call_facts_;
    const int files = output_.file_count();
    // Searches outward from the middle file. With 4 files (middle 1) the order is 1, 1, 0, 2, then
    // 3. The first file with a candidate gives the only needle line, and `d = files` ends the
    // outer loop.
    const int middle = (files - 1) / 2;
    for (int d = 0; d < files; ++d) {
        for (int index : {middle - d, middle + d}) {
            if (index < 0 || index >= files) continue;
            const auto i = static_cast<std::size_t>(index);
            if (i < needle_candidates_.size() && !needle_candidates_[i].empty()) {
                out += "needle\t" + needle_candidates_[i] + '\t' + output_.file_name(index) + '\n';
                d = files;
                break;
            }
        }
    }
    out += "faults\tcut_lines=" + std::to_string(log.cut_lines) +
           "\tinvalid_utf8_lines=" + std::to_string(log.bad_utf8_lines) + "\ttruncated_last_line=" +
           std::string(options.truncate_last && !options.follow ? "1" : "0") + '\n';
    return out;
}

}  // namespace loggen
