// The channel state machine as FreeSWITCH logs it, from New Channel to CS_DESTROY.
#include <cstdio>

#include "switch_text.h"

namespace loggen {

std::string digits(Generator& g, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + g.rng.below(10));
    return s;
}

std::string extension(Generator& g) {
    return std::to_string(1000 + g.rng.below(20));
}

std::string e164(Generator& g) {
    // Builds "+1", then a digit from 2 to 9, two free digits, another digit from 2 to 9 and six
    // free digits. That is ten digits after "+1", for example "+1415" followed by "5550123".
    return "+1" + std::to_string(2 + g.rng.below(8)) + digits(g, 2) +
           std::to_string(2 + g.rng.below(8)) + digits(g, 6);
}

std::string phone_ip(Generator& g) {
    return "10.0.1." + std::to_string(20 + g.rng.below(200));
}

std::string rfc2822(Micros t) {
    static constexpr std::array<string_view, 7> kDays = {"Thu", "Fri", "Sat", "Sun",
                                                         "Mon", "Tue", "Wed"};
    static constexpr std::array<string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t secs = t / kSecond;
    const Civil c = civil_from_seconds(secs);
    // Day 0 of the Unix epoch, 1970-01-01, was a Thursday, so kDays starts at "Thu". The extra "+
    // 7) % 7" keeps the index at zero or above when the day count is negative.
    const auto day = static_cast<std::size_t>(((secs / 86400) % 7 + 7) % 7);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[day].data(),
                  c.day, kMonths[static_cast<std::size_t>(c.month - 1)].data(), c.year, c.hour,
                  c.minute, c.second);
    return buf;
}

Leg& new_leg(Generator& g, Call& c, std::string role, std::string name, std::string remote_ip) {
    Leg& l = c.add_leg(std::move(role));
    g.new_uuid(l.uuid);
    l.name = std::move(name);
    l.remote_ip = std::move(remote_ip);
    // Both ports are a base plus twice a random count, so they are always even.
    l.local_port = 16384 + 2 * static_cast<int>(g.rng.below(8000));
    l.remote_port = 10000 + 2 * static_cast<int>(g.rng.below(10000));
    return l;
}

void running(Generator& g, Leg& l, string_view state) {
    // The Cur and Tot figures come from the generator when the line is written. Their values
    // therefore depend on where this call falls relative to open_session and close_session.
    g.log.full(l.uuid, Level::Debug, "switch_core_state_machine.c:581", "(", l.name,
               ") Running State Change ", state, " (Cur ", g.live_sessions(), " Tot ",
               g.total_sessions(), ")");
}

void change(Generator& g, Leg& l, string_view src, string_view from, string_view to) {
    g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") State Change ", from, " -> ", to);
}

void state(Generator& g, Leg& l, string_view src, string_view st, bool sleeping) {
    if (sleeping)
        g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") State ", st, " going to sleep");
    else
        g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") State ", st);
}

void endpoint(Generator& g, Leg& l, string_view st) {
    if (l.sofia) {
        // Each state name picks its own source location. Any state not listed falls through to
        // "mod_sofia.c:672".
        string_view src = st == "INIT"      ? "mod_sofia.c:97"
                          : st == "ROUTING" ? "mod_sofia.c:158"
                          : st == "EXECUTE" ? "mod_sofia.c:213"
                          : st == "DESTROY" ? "mod_sofia.c:380"
                                            : "mod_sofia.c:672";
        g.log.full(l.uuid, Level::Debug, src, l.name, " SOFIA ", st);
    } else {
        g.log.full(l.uuid, Level::Debug, "mod_loopback.c:412", l.name, " CHANNEL ", st);
    }
}

void standard(Generator& g, Leg& l, string_view src, string_view st) {
    g.log.full(l.uuid, Level::Debug, src, l.name, " Standard ", st);
}

// The line prints the stored callstate as the old value before it is replaced with to. Calls must
// come in the order the states happen, or the logged "from" values will be wrong.
void callstate(Generator& g, Leg& l, string_view src, const char* to) {
    g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") Callstate Change ", l.callstate, " -> ",
               to);
    l.callstate = to;
}

void entering(Generator& g, Leg& l, string_view st) {
    g.log.full(l.uuid, Level::Debug, "sofia.c:7493", "Channel ", l.name, " entering state ", st);
}

void new_channel(Generator& g, Leg& l) {
    // The session is opened before the New Channel line is logged, so this leg is already counted
    // in the totals printed by later Running State Change lines.
    g.open_session(l);
    g.log.full(l.uuid, Level::Notice, "switch_channel.c:1142", "New Channel ", l.name, " [", l.uuid,
               "]");
}

void init_to_routing(Generator& g, Leg& l) {
    running(g, l, "CS_INIT");
    state(g, l, "switch_core_state_machine.c:624", "INIT");
    endpoint(g, l, "INIT");
}

void routing_to_execute(Generator& g, Leg& l) {
    change(g, l, "switch_core_state_machine.c:281", "CS_ROUTING", "CS_EXECUTE");
    state(g, l, "switch_core_state_machine.c:640", "ROUTING", true);
    running(g, l, "CS_EXECUTE");
    state(g, l, "switch_core_state_machine.c:647", "EXECUTE");
    endpoint(g, l, "EXECUTE");
    standard(g, l, "switch_core_state_machine.c:323", "EXECUTE");
}

void hangup_line(Generator& g, Leg& l, string_view src, string_view st, string_view cause) {
    g.log.full(l.uuid, Level::Notice, src, "Hangup ", l.name, " [", st, "] [", cause, "]");
}

// From the hangup to CS_DESTROY.
void teardown(Generator& g, Leg& l, string_view cause, string_view goodbye) {
    running(g, l, "CS_HANGUP");
    callstate(g, l, "switch_core_state_machine.c:844", "HANGUP");
    state(g, l, "switch_core_state_machine.c:846", "HANGUP");
    // Only sofia legs log the hang-up cause and the goodbye line. An empty goodbye skips the
    // second line.
    if (l.sofia) {
        g.log.full(l.uuid, Level::Debug, "mod_sofia.c:469", "Channel ", l.name,
                   " hanging up, cause: ", cause);
        if (!goodbye.empty())
            g.log.full(l.uuid, Level::Debug, "mod_sofia.c:529", goodbye, " ", l.name);
    }
    standard(g, l, "switch_core_state_machine.c:59", string("HANGUP, cause: ") + string(cause));
    state(g, l, "switch_core_state_machine.c:846", "HANGUP", true);
    change(g, l, "switch_core_state_machine.c:616", "CS_HANGUP", "CS_REPORTING");
    running(g, l, "CS_REPORTING");
    state(g, l, "switch_core_state_machine.c:932", "REPORTING");
    standard(g, l, "switch_core_state_machine.c:168", string("REPORTING, cause: ") + string(cause));
    state(g, l, "switch_core_state_machine.c:932", "REPORTING", true);
    change(g, l, "switch_core_state_machine.c:607", "CS_REPORTING", "CS_DESTROY");
    g.log.full(l.uuid, Level::Debug, "switch_core_session.c:1744", "Session ", l.session_no, " (",
               l.name, ") Locked, Waiting on external entities");
    g.log.full(l.uuid, Level::Notice, "switch_core_session.c:1762", "Session ", l.session_no, " (",
               l.name, ") Ended");
    g.log.full(l.uuid, Level::Notice, "switch_core_session.c:1766", "Close Channel ", l.name,
               " [CS_DESTROY]");
    // The session is closed after Close Channel is logged and before the CS_DESTROY running line,
    // so that line's Cur count no longer includes this leg.
    g.close_session(l);
    running(g, l, "CS_DESTROY");
    state(g, l, "switch_core_state_machine.c:745", "DESTROY");
    endpoint(g, l, "DESTROY");
    standard(g, l, "switch_core_state_machine.c:175", "DESTROY");
    state(g, l, "switch_core_state_machine.c:745", "DESTROY", true);
}

}  // namespace loggen
