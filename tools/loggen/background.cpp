// Background chatter of a running switch: start-up, registrations, event socket, database.
#include "switch_text.h"

namespace loggen {

namespace {

// Endless coroutine: every 4000 to 40000 ms of simulated time it writes one of four kinds of
// registration chatter as system lines, none of which carry a call's UUID.
Task registrations(Generator& g, Call& job) {
    // Fixed source addresses for the failed-REGISTER case; one is picked per event.
    static constexpr std::array<string_view, 4> kScanners = {"203.0.113.45", "192.0.2.77",
                                                             "198.51.100.201", "203.0.113.9"};
    for (;;) {
        co_await g.sleep_ms(job, 4000, 40000);
        switch (g.rng.below(4)) {
            case 0:
                g.log.sys(Level::Debug, "sofia.c:2115",
                          "nua_i_outbound: unknown event 8: 102 NAT binding changed");
                g.log.sys(Level::Debug, "sofia_reg.c:2649", "Changing expire time to ",
                          540 + g.rng.below(60), " by request of proxy sip:sip.", kGateway,
                          ".example.com");
                break;
            case 1:
                g.log.sys(Level::Notice, "sofia_reg.c:463", "Registering ", kGateway);
                break;
            // One rejected REGISTER gives three warnings, all naming the same user and source
            // address.
            case 2: {
                const string_view ip = kScanners[g.rng.below(kScanners.size())];
                // User number between 100 and 999, shared by the three lines of this event.
                const int user = 100 + static_cast<int>(g.rng.below(900));
                g.log.sys(Level::Warning, "sofia_reg.c:1742",
                          "SIP auth challenge (REGISTER) on sofia profile 'internal' for [", user,
                          "@", kDomain, "] from ip ", ip);
                g.log.sys(Level::Warning, "sofia_reg.c:3210", "Can't find user [", user, "@",
                          kDomain, "] from ", ip);
                g.log.sys(Level::Warning, "sofia_reg.c:3211", "You must define a domain called '",
                          kDomain, "' in your directory and add a user with the id=\"", user,
                          "\" attribute");
                break;
            }
            default:
                g.log.sys(Level::Info, "mod_signalwire.c:1125",
                          "Next SignalWire adoption check in ", 1 + g.rng.below(15), " minutes");
                break;
        }
    }
}

// Every 5000 to 60000 ms writes one event socket command, from a local port between 40000 and
// 59999, with one of four commands.
Task event_socket(Generator& g, Call& job) {
    static constexpr std::array<string_view, 4> kCommands = {
        "api show channels as json", "api sofia status profile internal reg", "api status",
        "api show calls count"};
    for (;;) {
        co_await g.sleep_ms(job, 5000, 60000);
        g.log.sys(Level::Debug, "mod_event_socket.c:1735",
                  "Event Socket Command from 127.0.0.1:", 40000 + g.rng.below(20000), ": ",
                  kCommands[g.rng.below(kCommands.size())]);
    }
}

// A database hiccup: a multi-line record whose continuation lines carry no prefix at all.
Task database(Generator& g, Call& job) {
    // Database hiccups are rare: 30000 to 400000 ms apart.
    for (;;) {
        co_await g.sleep_ms(job, 30000, 400000);
        g.log.sys(Level::Err, "switch_core_sqldb.c:1498",
                  "[db=/var/lib/freeswitch/db/core.db] NATIVE SQL ERR [database is locked]");
        // The three bare lines continue the error record above; the empty one closes the SQL text.
        g.log.plain("BEGIN EXCLUSIVE;");
        g.log.plain("delete from channels where hostname='fs1.example.com';");
        g.log.plain("");
        // A fifth of the hiccups add a critical error, and a tenth add a session-limit alert that
        // reports the current live session count out of 1000.
        if (g.rng.chance(0.2))
            g.log.sys(Level::Crit, "switch_core_sqldb.c:1693", "ERROR [database is locked]");
        if (g.rng.chance(0.1))
            g.log.sys(Level::Alert, "switch_core.c:2891",
                      "Session limit nearly reached: ", g.live_sessions(), " of 1000");
    }
}

}  // namespace

// Writes the start-up lines: a load line and an endpoint line for each of six modules, the gateway
// line, then the banner record.
void write_startup(Generator& g) {
    static constexpr std::array<string_view, 6> kModules = {"mod_logfile",    "mod_event_socket",
                                                            "mod_sofia",      "mod_loopback",
                                                            "mod_conference", "mod_dptools"};
    for (string_view m : kModules) {
        g.log.sys(Level::Console, "switch_loadable_module.c:1772", "Successfully Loaded [", m, "]");
        // substr(4) drops the "mod_" prefix, so mod_sofia is announced as endpoint sofia.
        g.log.sys(Level::Notice, "switch_loadable_module.c:172", "Adding Endpoint '", m.substr(4),
                  "'");
    }
    g.log.sys(Level::Info, "mod_sofia.c:6687", "Starting initial message thread.");
    g.log.sys(Level::Notice, "sofia_reg.c:3722", "Added gateway '", kGateway,
              "' to profile 'external'");
    // The banner is one record: a primary line with an empty message, then unprefixed lines.
    g.log.sys(Level::Info, "switch_core.c:2503", "");
    // Bare lines that continue the empty primary line above as one banner record, including a
    // blank line.
    g.log.plain("FreeSWITCH Version 1.10.11-release~64bit (-release 64bit)");
    g.log.plain("");
    g.log.plain("FreeSWITCH Started");
    g.log.plain("Max Sessions [1000]");
    g.log.plain("Session Rate [30]");
    g.log.plain("SQL [Enabled]");
    g.log.sys(Level::Console, "switch_core.c:2511", "[This app Best viewed at 160x60 or more..]");
}

// Picks one of three background coroutines by index; any value other than 0 or 1 gives the
// database one.
Task background_job(Generator& g, Call& job, int which) {
    switch (which) {
        case 0:
            return registrations(g, job);
        case 1:
            return event_socket(g, job);
        default:
            return database(g, job);
    }
}

}  // namespace loggen
