// The call flows of a busy switch: each call is a coroutine that writes its legs' lines and
// sleeps while simulated time passes.
#include "switch_text.h"

namespace loggen {
namespace {

// Display names used when the caller does not get a Latin-1 name.
constexpr std::array<std::string_view, 16> kNames = {
    "Alice Martin", "Bob Keller",   "Carol Nguyen", "David Okafor", "Emma Rossi",  "Frank Weber",
    "Grace Kim",    "Henry Dubois", "Irene Costa",  "Jack Novak",   "Karen Silva", "Liam O'Brien",
    "Maria Garcia", "Noah Jensen",  "Olivia Brown", "Paul Schmidt"};
// Names sent by phones that still speak Latin-1: their bytes are not valid UTF-8.
constexpr std::array<string_view, 4> kLatin1Names = {
    "Jos\xe9 Mu\xf1oz", "Fran\xe7ois Lef\xe8vre", "J\xfcrgen M\xfcller", "Bj\xf6rn \xc5str\xf6m"};

// Sets c.caller_name: with probability options.bad_utf8_rate one of the Latin-1 names, whose bytes
// are not valid UTF-8, otherwise a plain name. start_scenario calls it before the flow is picked.
void pick_caller_name(Generator& g, Call& c) {
    if (g.rng.chance(g.options.bad_utf8_rate))
        c.caller_name = kLatin1Names[g.rng.below(kLatin1Names.size())];
    else
        c.caller_name = kNames[g.rng.below(kNames.size())];
}

// A phone (or carrier) sends an INVITE: the inbound A leg up to the routing state.
Task inbound_leg(Generator& g, Call& c, Leg& a, std::span<const Codec* const> offer, bool video) {
    // Ends after the routing-state lines and before any dialplan lines, which each flow writes
    // next through route_default or route_public.
    new_channel(g, a);
    running(g, a, "CS_NEW");
    // The second group of nine digits is drawn in its own statement because the order in which
    // operands of + are evaluated is unspecified; this pins the order of the two draws.
    const std::string second = digits(g, 9);
    // Kept on the leg so a later channel dump reports the same Call-ID as the invite line.
    a.sip_call_id = digits(g, 9) + "_" + second + "@" + a.remote_ip;
    g.log.full(a.uuid, Level::Info, "sofia.c:10460", a.name, " receiving invite from ", a.remote_ip,
               ":5060 version: ", kVersion, " call-id: ", a.sip_call_id);
    g.log.sys(Level::Debug, "sofia.c:10554", "verifying acl \"domains\" for ip/port ", a.remote_ip,
              ":0.");
    state(g, a, "switch_core_state_machine.c:600", "NEW");
    g.log.sys(Level::Debug, "sofia.c:2419", "detaching session ", a.uuid);
    // Suspending between detach and re-attach lets other calls write lines in between, so the two
    // lines of one session are interleaved with other traffic.
    co_await g.sleep_ms(c, 5, 80);
    g.log.sys(Level::Debug, "sofia.c:2532", "Re-attaching to session ", a.uuid);
    entering(g, a, "[received][100]");
    remote_sdp(g, a, offer, video);
    change(g, a, "sofia.c:7906", "CS_NEW", "CS_INIT");
    init_to_routing(g, a);
    standard(g, a, "switch_core_state_machine.c:40", "INIT");
    change(g, a, "switch_core_state_machine.c:48", "CS_INIT", "CS_ROUTING");
    state(g, a, "switch_core_state_machine.c:624", "INIT", true);
    running(g, a, "CS_ROUTING");
    callstate(g, a, "switch_channel.c:2399", "RINGING");
    state(g, a, "switch_core_state_machine.c:640", "ROUTING");
    endpoint(g, a, "ROUTING");
    standard(g, a, "switch_core_state_machine.c:230", "ROUTING");
}

enum class Outcome { Answer, Busy, NoAnswer, Rejected, Cancel };

// Maps an outcome to the hangup cause text; Answer falls to the default and gives NORMAL_CLEARING.
const char* cause_of(Outcome o) {
    switch (o) {
        case Outcome::Busy:
            return "USER_BUSY";
        case Outcome::NoAnswer:
            return "NO_ANSWER";
        case Outcome::Rejected:
            return "CALL_REJECTED";
        case Outcome::Cancel:
            return "ORIGINATOR_CANCEL";
        default:
            return "NORMAL_CLEARING";
    }
}

// Weights out of 100: answer 76, no answer 8, busy 6, rejected 4, cancel 6. A draw of 85 is past
// 84 but under 90, so it gives Busy.
Outcome pick_outcome(Generator& g) {
    const unsigned r = g.rng.below(100);
    if (r < 76) return Outcome::Answer;
    if (r < 84) return Outcome::NoAnswer;
    if (r < 90) return Outcome::Busy;
    if (r < 94) return Outcome::Rejected;
    return Outcome::Cancel;
}

// An outgoing B leg for the A leg: created, rung, and answered or failed. With an answer both
// legs end up bridged; otherwise the B leg is gone and the A leg is still up (except after a
// caller cancel, where the A leg has hung up too and is torn down here).
Task originate(Generator& g, Call& c, Leg& a, Leg& b, Outcome outcome, bool video) {
    g.log.full(a.uuid, Level::Debug, "switch_channel.c:1288", a.name,
               " EXPORTING[export_vars] [RFC2822_DATE]=[", rfc2822(g.log.now()), "] to event");
    g.log.sys(Level::Debug, "switch_ivr_originate.c:2301", "Parsing global variables");
    new_channel(g, b);
    change(g, b, "mod_sofia.c:5110", "CS_NEW", "CS_INIT");
    init_to_routing(g, b);
    // Legs with sofia false skip the SIP invite and local SDP lines here, and the SIP state
    // entries below.
    if (b.sofia) {
        g.log.full(b.uuid, Level::Info, "sofia_glue.c:1659", b.name,
                   " sending invite call-id: (null)");
        g.log.full(b.uuid, Level::Debug, "sofia_glue.c:1662", b.name,
                   " sending invite version: ", kVersion);
        g.log.pre(b.uuid, "Local SDP:");
        sdp_body(g, b, true, kLocalPrefs, video);
    }
    standard(g, b, "switch_core_state_machine.c:40", "INIT");
    change(g, b, "switch_core_state_machine.c:48", "CS_INIT", "CS_ROUTING");
    state(g, b, "switch_core_state_machine.c:624", "INIT", true);
    running(g, b, "CS_ROUTING");
    if (b.sofia) entering(g, b, "[calling][0]");
    state(g, b, "switch_core_state_machine.c:640", "ROUTING");
    endpoint(g, b, "ROUTING");
    change(g, b, "switch_ivr_originate.c:67", "CS_ROUTING", "CS_CONSUME_MEDIA");
    state(g, b, "switch_core_state_machine.c:640", "ROUTING", true);
    running(g, b, "CS_CONSUME_MEDIA");
    state(g, b, "switch_core_state_machine.c:659", "CONSUME_MEDIA");
    state(g, b, "switch_core_state_machine.c:659", "CONSUME_MEDIA", true);

    // A reject comes 40 to 400 ms in, before any ringing is written.
    co_await g.sleep_ms(c, 40, 400);
    if (outcome == Outcome::Rejected) {
        entering(g, b, "[terminated][603]");
        hangup_line(g, b, "sofia.c:8736", "CS_CONSUME_MEDIA", "CALL_REJECTED");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:4056",
                   "Originate Resulted in Error Cause: 21 [CALL_REJECTED]");
        teardown(g, b, "CALL_REJECTED", "");
        co_return;
    }
    entering(g, b, "[proceeding][180]");
    g.log.full(b.uuid, Level::Notice, "sofia.c:7604", "Ring-Ready ", b.name, "!");
    callstate(g, b, "switch_channel.c:3513", "RINGING");
    g.log.full(a.uuid, Level::Notice, "mod_sofia.c:2514", "Ring-Ready ", a.name, "!");
    entering(g, a, "[early][180]");
    g.log.full(a.uuid, Level::Notice, "switch_ivr_originate.c:572", "Ring Ready ", a.name, "!");

    // No answer rings 25 to 30 seconds; the B leg is cancelled and removed while the A leg stays
    // up for the caller's flow to go on.
    if (outcome == Outcome::NoAnswer) {
        co_await g.sleep_ms(c, 25000, 30000);
        g.log.full(b.uuid, Level::Notice, "switch_ivr_originate.c:3478", "Hangup ", b.name,
                   " [CS_CONSUME_MEDIA] [NO_ANSWER]");
        teardown(g, b, "NO_ANSWER", "Sending CANCEL to");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:4056",
                   "Originate Resulted in Error Cause: 19 [NO_ANSWER]");
        co_return;
    }
    // Busy arrives 1.5 to 4 seconds after ringing; a cancel or an answer 1.5 to 14 seconds after.
    co_await g.sleep_ms(c, 1500, outcome == Outcome::Busy ? 4000 : 14000);
    if (outcome == Outcome::Busy) {
        entering(g, b, "[terminated][486]");
        hangup_line(g, b, "sofia.c:8736", "CS_CONSUME_MEDIA", "USER_BUSY");
        teardown(g, b, "USER_BUSY", "");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:4056",
                   "Originate Resulted in Error Cause: 17 [USER_BUSY]");
        co_return;
    }
    // Caller cancel: the A leg hangs up first and both legs are torn down here, so
    // bridge_and_finish must not write A's lines after this outcome.
    if (outcome == Outcome::Cancel) {
        entering(g, a, "[terminated][487]");
        hangup_line(g, a, "sofia.c:8736", "CS_EXECUTE", "ORIGINATOR_CANCEL");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_bridge.c:825", a.name,
                   " ending bridge by request from read function");
        hangup_line(g, b, "switch_ivr_originate.c:3478", "CS_CONSUME_MEDIA", "ORIGINATOR_CANCEL");
        teardown(g, b, "ORIGINATOR_CANCEL", "Sending CANCEL to");
        teardown(g, a, "ORIGINATOR_CANCEL", "Responding to INVITE with: 487");
        co_return;
    }
    // Answered.
    std::array<const Codec*, 3> offer = {&kPcmu, &kPcma, &kG729};
    // The far end's answer offers one of two codec lists; 40% of answers lead with G722.
    if (g.rng.chance(0.4)) offer = {&kG722, &kPcmu, &kPcma};
    if (b.sofia) {
        entering(g, b, "[completing][200]");
        remote_sdp(g, b, offer, video);
        entering(g, b, "[ready][200]");
    }
    const Codec& codec = codec_compare(g, b, offer);
    if (video) video_compare(g, b);
    media_up(g, b, codec, video);
    g.log.full(b.uuid, Level::Notice, "sofia.c:8681", "Channel [", b.name, "] has been answered");
    callstate(g, b, "switch_channel.c:3912", "ACTIVE");
    // The Peer UUID on this A-leg line is what links an answered A and B leg; unanswered outcomes
    // never write it.
    g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:3913",
               "Originate Resulted in Success: [", b.name, "] Peer UUID: ", b.uuid);
    std::array<const Codec*, 1> one = {&codec};
    g.log.full(a.uuid, Level::Debug, "mod_sofia.c:914", "Local SDP ", a.name, ":");
    sdp_body(g, a, true, one, video);
    g.log.full(a.uuid, Level::Notice, "switch_ivr_bridge.c:760", "Channel [", a.name,
               "] has been answered");
    callstate(g, a, "switch_channel.c:3912", "ACTIVE");
    // Only B moves to EXCHANGE_MEDIA; A stays in CS_EXECUTE, which its later hangup lines report.
    change(g, b, "switch_ivr_bridge.c:1791", "CS_CONSUME_MEDIA", "CS_EXCHANGE_MEDIA");
    running(g, b, "CS_EXCHANGE_MEDIA");
    state(g, b, "switch_core_state_machine.c:650", "EXCHANGE_MEDIA");
    endpoint(g, b, "EXCHANGE_MEDIA");
    co_await g.sleep_ms(c, 100, 600);
    g.log.full(a.uuid, Level::Debug, "switch_rtp.c:7698", "Correct audio ip/port confirmed.");
    g.log.full(b.uuid, Level::Debug, "switch_rtp.c:7698", "Correct audio ip/port confirmed.");
    g.log.full(b.uuid, Level::Debug, "switch_rtp.c:1934", "rtcp_stats_init: audio ssrc[",
               g.rng.next() >> 33, "] base_seq[", g.rng.below(65536), "]");
}

// The conversation: time passes, now and then a digit is pressed.
Task talk(Generator& g, Call& c, Leg& x) {
    // One to three talk periods of 3 to 70 seconds each, with a 30% chance of a keypress after
    // each.
    const int parts = 1 + static_cast<int>(g.rng.below(3));
    for (int i = 0; i < parts; ++i) {
        co_await g.sleep_ms(c, 3000, 70000);
        // Indexes one of twelve keypad characters.
        if (g.rng.chance(0.3)) dtmf(g, x, "0123456789*#"[g.rng.below(12)]);
    }
}

// The B leg hangs up first (or the A leg), then the other follows.
void hangup_bridged(Generator& g, Call& c, Leg& a, Leg& b, string_view cause) {
    // A coin flip picks who hangs up first; each side's state on its hangup line is CS_EXECUTE for
    // A and CS_EXCHANGE_MEDIA for the other leg, matching where originate left them.
    Leg& first = g.rng.chance(0.5) ? a : b;
    Leg& second = &first == &a ? b : a;
    hangup_line(g, first, "sofia.c:1097", &first == &a ? "CS_EXECUTE" : "CS_EXCHANGE_MEDIA", cause);
    g.log.full(second.uuid, Level::Debug, "switch_ivr_bridge.c:819", second.name,
               " ending bridge by request from write function");
    hangup_line(g, second, "switch_ivr_bridge.c:1023",
                &second == &a ? "CS_EXECUTE" : "CS_EXCHANGE_MEDIA", cause);
    teardown(g, first, cause, "Sending BYE to");
    teardown(g, second, cause, "Sending BYE to");
    // The call keeps the cause as text next to its legs; this is the only place the bridged flows
    // set it.
    c.cause = string(cause);
}

// Voicemail through a loopback pair after the callee did not take the call.
Task voicemail(Generator& g, Call& c, Leg& a, const string& ext) {
    // The loopback A half is first created under a long name, then renamed to
    // loopback/voicemail-a, so its first lines and its later lines show different channel names.
    exec(g, a, 0, "bridge", "loopback/app=voicemail:default ", kDomain, ' ', ext);
    const string first = "loopback/app=voicemail:default " + string(kDomain) + ' ' + ext + "-a";
    Leg& la = new_leg(g, c, "loopback-a", first, "127.0.0.1");
    la.sofia = false;
    new_channel(g, la);
    g.log.full(la.uuid, Level::Debug, "mod_loopback.c:1191", "setting loopback_from_uuid to ",
               a.uuid);
    la.name = "loopback/voicemail-a";
    g.log.full(la.uuid, Level::Notice, "switch_channel.c:1140", "Rename Channel ", first, "->",
               la.name, " [", la.uuid, "]");
    change(g, la, "mod_loopback.c:1262", "CS_NEW", "CS_INIT");
    // Every voicemail call uses the same half names, so halves of concurrent voicemail calls share
    // names.
    Leg& lb = new_leg(g, c, "loopback-b", "loopback/voicemail-b", "127.0.0.1");
    lb.sofia = false;
    new_channel(g, lb);
    change(g, lb, "mod_loopback.c:288", "CS_NEW", "CS_INIT");
    g.log.full(lb.uuid, Level::Debug, "mod_loopback.c:356",
               "setting other_loopback_from_uuid on b leg to ", a.uuid);
    change(g, la, "mod_loopback.c:380", "CS_INIT", "CS_ROUTING");
    change(g, lb, "mod_loopback.c:380", "CS_INIT", "CS_ROUTING");
    callstate(g, lb, "switch_channel.c:2399", "RINGING");
    change(g, lb, "mod_loopback.c:431", "CS_ROUTING", "CS_EXECUTE");
    exec(g, lb, 0, "voicemail", "default ", kDomain, ' ', ext);
    g.log.full(lb.uuid, Level::Notice, "mod_loopback.c:755", "Channel [", lb.name,
               "] has been answered");
    callstate(g, lb, "switch_channel.c:3912", "ACTIVE");
    // A's success line names the loopback A half as its peer, not the B half.
    g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:3913",
               "Originate Resulted in Success: [", la.name, "] Peer UUID: ", la.uuid);
    g.log.full(a.uuid, Level::Notice, "switch_ivr_bridge.c:760", "Channel [", a.name,
               "] has been answered");
    callstate(g, a, "switch_channel.c:3912", "ACTIVE");
    co_await g.sleep_ms(c, 200, 800);
    g.log.full(lb.uuid, Level::Debug, "switch_ivr_play_say.c:1942",
               "Codec Activated L16@8000hz 1 channels 20ms");
    g.log.full(lb.uuid, Level::Debug, "switch_ivr_play_say.c:1498",
               "done playing file /var/lib/freeswitch/storage/voicemail/default/", kDomain, "/",
               ext, "/greeting_1.wav");
    g.log.full(lb.uuid, Level::Info, "mod_voicemail.c:2003",
               "Recording to /var/lib/freeswitch/storage/voicemail/default/", kDomain, "/", ext,
               "/msg_", lb.uuid, ".wav");
    // The message records for 4 to 40 seconds; then A hangs up, then both halves, and all three
    // are torn down in the same order.
    co_await g.sleep_ms(c, 4000, 40000);
    hangup_line(g, a, "sofia.c:1097", "CS_EXECUTE", "NORMAL_CLEARING");
    hangup_line(g, la, "switch_ivr_bridge.c:1023", "CS_EXCHANGE_MEDIA", "NORMAL_CLEARING");
    hangup_line(g, lb, "mod_loopback.c:1021", "CS_EXECUTE", "NORMAL_CLEARING");
    g.log.full(lb.uuid, Level::Info, "mod_voicemail.c:2242", "Message saved for ", ext, "@",
               kDomain);
    teardown(g, a, "NORMAL_CLEARING", "Sending BYE to");
    teardown(g, la, "NORMAL_CLEARING", "");
    teardown(g, lb, "NORMAL_CLEARING", "");
    c.cause = "NORMAL_CLEARING";
}

// The A leg's bridge to an extension (or the carrier), and everything until the call is over.
Task bridge_and_finish(Generator& g, Call& c, Leg& a, const string& dest, bool pstn, bool video,
                       std::span<const Codec* const> offer) {
    exec_set(g, a, "ringback", "%(2000,4000,440,480)");
    exec_set(g, a, "call_timeout", "30");
    exec_set(g, a, "hangup_after_bridge", "true");
    exec_set(g, a, "continue_on_fail", "true");
    // With cut_fault, half the time the long value goes into a set, otherwise into a channel dump
    // after an answer; never both.
    const bool long_set = c.cut_fault && g.rng.chance(0.5);
    const bool long_dump = c.cut_fault && !long_set;
    if (long_set) {
        // A header value too long for mod_logfile's buffer: both lines lose their end.
        const string blob = routing_blob(g);
        exec_set(g, a, "sip_h_X-Routing-Data", blob);
        exec_export(g, a, "sip_h_X-Tenant", "acme");
    }
    Leg* b = nullptr;
    // Bridge style: 0 puts an origination_uuid in the bridge string, 1 dials sofia/internal
    // directly, 2 dials user/. For PSTN calls only 0 against the rest matters.
    const int style = static_cast<int>(g.rng.below(3));
    // A UUID is drawn for every bridge, whichever style is picked, and used only with style 0.
    Uuid pre_uuid{};
    g.new_uuid(pre_uuid);
    if (pstn) {
        if (style == 0) {
            exec(g, a, 0, "bridge", "{origination_uuid=", pre_uuid, "}sofia/gateway/", kGateway,
                 "/", dest);
        } else {
            exec(g, a, 0, "bridge", "sofia/gateway/", kGateway, "/", dest);
        }
        b = &new_leg(g, c, "b", "sofia/external/" + dest, string(kCarrierIp));
    } else if (style == 0) {
        exec(g, a, 0, "bridge", "{origination_uuid=", pre_uuid, "}user/", dest, "@", kDomain);
        b = &new_leg(g, c, "b", "sofia/internal/" + dest + "@" + phone_ip(g) + ":5060",
                     phone_ip(g));
    } else if (style == 1) {
        exec(g, a, 0, "bridge", "sofia/internal/", dest, "@", kDomain);
        b = &new_leg(g, c, "b", "sofia/internal/" + dest + "@" + string(kDomain), phone_ip(g));
    } else {
        exec(g, a, 0, "bridge", "user/", dest, "@", kDomain);
        b = &new_leg(g, c, "b", "sofia/internal/" + dest + "@" + phone_ip(g) + ":5060",
                     phone_ip(g));
    }
    // With style 0 the B leg takes the UUID written in the bridge string, so the two match.
    if (style == 0) b->uuid = pre_uuid;
    const Outcome outcome = pick_outcome(g);
    co_await originate(g, c, a, *b, outcome, video);
    // After a cancel originate has already torn A down; only the cause is left to record.
    if (outcome == Outcome::Cancel) {
        c.cause = "ORIGINATOR_CANCEL";
        co_return;
    }
    if (outcome != Outcome::Answer) {
        // Failed internal calls go to voicemail 70% of the time; PSTN failures always end with the
        // hangup application.
        if (!pstn && g.rng.chance(0.7)) {
            co_await voicemail(g, c, a, dest);
            co_return;
        }
        const char* cause = cause_of(outcome);
        exec(g, a, 0, "hangup", cause);
        g.log.full(a.uuid, Level::Notice, "switch_channel.c:3993", "Hangup ", a.name,
                   " [CS_EXECUTE] [", cause, "]");
        teardown(g, a, cause, "Responding to INVITE with: 480");
        c.cause = cause;
        co_return;
    }
    // Dump when long_dump, else 15% of answers. It is prefixed when long_dump or 80% of the time,
    // and overflows only with long_dump; short-circuiting means the later draws happen only when
    // long_dump is false.
    if (long_dump || g.rng.chance(0.15))
        channel_data(g, c, a, b, offer, 0, long_dump || !g.rng.chance(0.2), long_dump);
    co_await talk(g, c, a);
    // Sometimes the callee hands the caller over to a colleague (attended transfer).
    if (!pstn && g.rng.chance(0.12)) {
        dtmf(g, *b, '*');
        // The third party is an extension number from 1000 to 1019.
        const string third = std::to_string(1000 + g.rng.below(20));
        Uuid cu{};
        g.new_uuid(cu);
        const bool with_uuid = g.rng.chance(0.5);
        if (with_uuid)
            exec(g, *b, 1, "att_xfer", "{origination_uuid=", cu, "}user/", third, "@", kDomain);
        else
            exec(g, *b, 1, "att_xfer", "user/", third, "@", kDomain);
        Leg& x = new_leg(g, c, "transfer", "sofia/internal/" + third + "@" + phone_ip(g) + ":5060",
                         phone_ip(g));
        // Like style 0 above: with the UUID in the att_xfer string the transfer leg takes it.
        if (with_uuid) x.uuid = cu;
        // B originates the transfer leg with the outcome fixed to Answer, leaving B and x bridged.
        co_await originate(g, c, *b, x, Outcome::Answer, false);
        co_await g.sleep_ms(c, 2000, 15000);
        // Two to fifteen seconds later B hangs up and leaves, and the call ends as a bridge
        // between A and the transfer leg.
        hangup_line(g, *b, "sofia.c:1097", "CS_EXCHANGE_MEDIA", "NORMAL_CLEARING");
        teardown(g, *b, "NORMAL_CLEARING", "Sending BYE to");
        g.log.full(x.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", x.name, " to XML[",
                   c.caller, "@default]");
        co_await talk(g, c, a);
        hangup_bridged(g, c, a, x, "NORMAL_CLEARING");
        co_return;
    }
    hangup_bridged(g, c, a, *b, "NORMAL_CLEARING");
}

// The actions shown as dialplan matches; the ringback here is a variable while bridge_and_finish
// executes a tone string, and the PSTN bridge keeps $1 unexpanded.
std::vector<Action> bridge_actions(string_view dest, bool pstn) {
    std::vector<Action> v = {
        {"set", "ringback=${us-ring}"},
        {"set", "call_timeout=30"},
        {"set", "hangup_after_bridge=true"},
        {"set", "continue_on_fail=true"},
    };
    if (pstn)
        v.push_back({"bridge", "sofia/gateway/" + string(kGateway) + "/$1"});
    else
        v.push_back({"bridge", "user/" + string(dest) + "@${domain_name}"});
    return v;
}

// Returns a span over static arrays, so the offer outlives the call; three or four codecs
// depending on the phone type picked.
std::span<const Codec* const> phone_offer(Generator& g) {
    static constexpr std::array<const Codec*, 4> kYealink = {&kG722, &kPcmu, &kPcma, &kG729};
    static constexpr std::array<const Codec*, 3> kPolycom = {&kPcmu, &kPcma, &kG722};
    static constexpr std::array<const Codec*, 4> kSoft = {&kOpus, &kG722, &kPcmu, &kPcma};
    switch (g.rng.below(3)) {
        case 0:
            return kYealink;
        case 1:
            return kPolycom;
        default:
            return kSoft;
    }
}

// Sets c.caller to a new extension and creates the A leg named from it and a phone address, which
// also becomes the leg's remote address.
Leg& phone_leg(Generator& g, Call& c) {
    c.caller = extension(g);
    const string ip = phone_ip(g);
    return new_leg(g, c, "a", "sofia/internal/" + c.caller + "@" + ip + ":5060", ip);
}

// An extension calls another extension or the outside world.
Task internal_call(Generator& g, Call& c, bool pstn, bool video) {
    c.kind = pstn ? "outbound" : (video ? "video" : "local");
    Leg& a = phone_leg(g, c);
    // Draws again until the callee differs from the caller.
    do c.callee = pstn ? e164(g) : extension(g);
    while (c.callee == c.caller);
    c.context = "default";
    const auto offer = phone_offer(g);
    co_await inbound_leg(g, c, a, offer, video);
    route_default(g, c, a, c.caller, c.callee, bridge_actions(c.callee, pstn), g.rng.chance(0.4));
    // Outbound calls present a number built by dropping the caller's first two characters after a
    // fixed prefix.
    if (pstn) exec_set(g, a, "effective_caller_id_number", "+15550100" + c.caller.substr(2));
    co_await bridge_and_finish(g, c, a, c.callee, pstn, video, offer);
}

// A call from the carrier to a DID, routed through the public context to an extension.
Task inbound_call(Generator& g, Call& c) {
    c.kind = "inbound";
    c.caller = e164(g);
    // The DID is the prefix followed by four digits from 1000 to 9999.
    c.callee = "+1555010" + std::to_string(1000 + g.rng.below(9000));
    c.context = "public";
    Leg& a = new_leg(g, c, "a", "sofia/external/" + c.caller + "@" + string(kCarrierIp),
                     string(kCarrierIp));
    static constexpr std::array<const Codec*, 2> kCarrier = {&kPcmu, &kPcma};
    co_await inbound_leg(g, c, a, kCarrier, false);
    // The DID routes through the public context to this extension, then through default to bridge
    // it.
    const string target = extension(g);
    route_public(g, c, a, c.caller, c.callee, target);
    route_default(g, c, a, c.caller, target, bridge_actions(target, false), false);
    co_await bridge_and_finish(g, c, a, target, false, false, kCarrier);
}

// The IVR: answered by the switch, digits pressed, then handed to an extension or dropped.
Task ivr_call(Generator& g, Call& c) {
    c.kind = "ivr";
    Leg& a = phone_leg(g, c);
    c.callee = "5000";
    c.context = "default";
    const auto offer = phone_offer(g);
    co_await inbound_leg(g, c, a, offer, false);
    route_default(g, c, a, c.caller, c.callee,
                  {{"answer", ""}, {"sleep", "2000"}, {"ivr", "demo_ivr"}}, false);
    answer_app(g, a, offer, false);
    exec(g, a, 0, "sleep", "2000");
    // Simulated time matches the 2000 ms sleep application, with up to 100 ms of slack.
    co_await g.sleep_ms(c, 2000, 2100);
    exec(g, a, 0, "ivr", "demo_ivr");
    playback(g, a, "ivr/ivr-welcome_to_freeswitch.wav", 1);
    co_await g.sleep_ms(c, 3000, 9000);
    // One of five digits; it also picks the target extension, so 3 leads to 1003.
    const char digit = "12345"[g.rng.below(5)];
    dtmf(g, a, digit);
    // Thirty percent of IVR callers hang up after the menu instead of choosing.
    if (g.rng.chance(0.3)) {
        co_await g.sleep_ms(c, 2000, 20000);
        hangup_line(g, a, "sofia.c:1097", "CS_EXECUTE", "NORMAL_CLEARING");
        teardown(g, a, "NORMAL_CLEARING", "Sending BYE to");
        c.cause = "NORMAL_CLEARING";
        co_return;
    }
    const string target = "100" + std::to_string(digit - '0');
    exec(g, a, 1, "transfer", target, " XML default");
    g.log.full(a.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", a.name, " to XML[", target,
               "@default]");
    // The transfer sends A back to ROUTING, and the default context is matched again for the new
    // target.
    change(g, a, "switch_ivr.c:2203", "CS_EXECUTE", "CS_ROUTING");
    route_default(g, c, a, c.caller, target, bridge_actions(target, false), false);
    co_await bridge_and_finish(g, c, a, target, false, false, offer);
}

// Music on hold through a loopback pair: the b side runs the dialplan again.
Task moh_call(Generator& g, Call& c) {
    c.kind = "loopback";
    Leg& a = phone_leg(g, c);
    c.callee = "9664";
    c.context = "default";
    const auto offer = phone_offer(g);
    co_await inbound_leg(g, c, a, offer, false);
    route_default(g, c, a, c.caller, c.callee, {{"bridge", "loopback/9664"}}, false);
    // All music-on-hold calls name their halves loopback/9664-a and -b, so concurrent calls share
    // half names.
    exec(g, a, 0, "bridge", "loopback/9664");
    Leg& la = new_leg(g, c, "loopback-a", "loopback/9664-a", "127.0.0.1");
    la.sofia = false;
    Leg& lb = new_leg(g, c, "loopback-b", "loopback/9664-b", "127.0.0.1");
    lb.sofia = false;
    new_channel(g, la);
    g.log.full(la.uuid, Level::Debug, "mod_loopback.c:1191", "setting loopback_from_uuid to ",
               a.uuid);
    change(g, la, "mod_loopback.c:1262", "CS_NEW", "CS_INIT");
    new_channel(g, lb);
    change(g, lb, "mod_loopback.c:288", "CS_NEW", "CS_INIT");
    g.log.full(lb.uuid, Level::Debug, "mod_loopback.c:356",
               "setting other_loopback_from_uuid on b leg to ", a.uuid);
    change(g, lb, "mod_loopback.c:380", "CS_INIT", "CS_ROUTING");
    callstate(g, lb, "switch_channel.c:2399", "RINGING");
    // The B half runs the dialplan itself, matching 9664 in the default context.
    processing(g, c, lb, c.caller, "9664", "default");
    dp(g, lb, "parsing [default->hold_music] continue=false");
    dp(g, lb, "Regex (PASS) [hold_music] destination_number(9664) =~ /^9664$/ break=on-false");
    dp(g, lb, "Action answer()");
    dp(g, lb, "Action playback(local_stream://moh)");
    routing_to_execute(g, lb);
    co_await g.sleep_ms(c, 20, 200);
    exec(g, lb, 0, "answer", "");
    g.log.full(lb.uuid, Level::Notice, "mod_loopback.c:755", "Channel [", lb.name,
               "] has been answered");
    callstate(g, lb, "switch_channel.c:3912", "ACTIVE");
    g.log.full(la.uuid, Level::Notice, "switch_ivr_originate.c:3209", "Channel [", la.name,
               "] has been answered");
    g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:3913",
               "Originate Resulted in Success: [", la.name, "] Peer UUID: ", la.uuid);
    // A is answered through answer_app only after the success line naming the A half.
    answer_app(g, a, offer, false);
    exec(g, lb, 0, "playback", "local_stream://moh");
    co_await talk(g, c, a);
    hangup_line(g, a, "sofia.c:1097", "CS_EXECUTE", "NORMAL_CLEARING");
    hangup_line(g, la, "switch_ivr_bridge.c:1023", "CS_EXCHANGE_MEDIA", "NORMAL_CLEARING");
    hangup_line(g, lb, "mod_loopback.c:1021", "CS_EXECUTE", "NORMAL_CLEARING");
    teardown(g, a, "NORMAL_CLEARING", "Sending BYE to");
    teardown(g, la, "NORMAL_CLEARING", "");
    teardown(g, lb, "NORMAL_CLEARING", "");
    c.cause = "NORMAL_CLEARING";
}

// A caller joins one of a few conference rooms, so rooms have several members at a time.
Task conference_call(Generator& g, Call& c) {
    c.kind = "conference";
    // Thirty percent of callers come from the carrier with its two-codec offer; the rest from a
    // phone with a phone's offer.
    const bool external = g.rng.chance(0.3);
    Leg* ap;
    static constexpr std::array<const Codec*, 2> kCarrier = {&kPcmu, &kPcma};
    std::span<const Codec* const> offer = kCarrier;
    if (external) {
        c.caller = e164(g);
        ap = &new_leg(g, c, "a", "sofia/external/" + c.caller + "@" + string(kCarrierIp),
                      string(kCarrierIp));
    } else {
        ap = &phone_leg(g, c);
        offer = phone_offer(g);
    }
    Leg& a = *ap;
    // One of four rooms, 3000 to 3003; the callee number is also the room name.
    c.callee = "300" + std::to_string(g.rng.below(4));
    c.context = "default";
    c.conference = c.callee;
    co_await inbound_leg(g, c, a, offer, false);
    const bool inline_transfer = g.rng.chance(0.3);
    if (inline_transfer) {
        route_default(g, c, a, c.caller, c.callee,
                      {{"answer", ""}, {"transfer", "conference:$1@default inline"}}, false);
    } else {
        route_default(g, c, a, c.caller, c.callee, {{"answer", ""}, {"conference", "$1@default"}},
                      false);
    }
    answer_app(g, a, offer, false);
    Generator::Room& room = g.room(c.conference);
    // The first member gives the room a fresh UUID; it keeps that UUID as long as someone is
    // inside.
    if (room.members == 0) g.new_uuid(room.uuid);
    ++room.members;
    // Member ids come from a counter that only grows; it is not reset when the room empties.
    const int member_id = room.next_member_id++;
    if (inline_transfer) {
        exec(g, a, 0, "transfer", "conference:", c.conference, "@default inline");
        g.log.full(a.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", a.name,
                   " to inline[conference:", c.conference, "@default@default]");
        change(g, a, "switch_ivr.c:2203", "CS_EXECUTE", "CS_ROUTING");
        running(g, a, "CS_ROUTING");
        routing_to_execute(g, a);
    }
    exec(g, a, 0, "conference", c.conference, "@default");
    g.log.full(a.uuid, Level::Debug, "conference_member.c:1283", "Channel ", a.name,
               " joining conference ", c.conference, " as member ", member_id);
    // Only a caller entering an empty room hears the alone prompt.
    if (room.members == 1) {
        g.log.full(a.uuid, Level::Debug, "switch_ivr_play_say.c:1942",
                   "Codec Activated L16@16000hz 1 channels 20ms");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_play_say.c:1498",
                   "done playing file conference/conf-alone.wav");
    }
    co_await talk(g, c, a);
    // Thirty percent of conference callers trigger a dump: prefixed, without a partner and without
    // overflow.
    if (g.rng.chance(0.3)) {
        // The caller's in-call menu dumps the channel (bind_meta_app to info).
        dtmf(g, a, '*');
        channel_data(g, c, a, nullptr, offer, 1, true, false);
    }
    co_await talk(g, c, a);
    hangup_line(g, a, "sofia.c:1097", "CS_EXECUTE", "NORMAL_CLEARING");
    g.log.full(a.uuid, Level::Info, "conference_loop.c:1530",
               "Channel leaving conference, cause: NORMAL_CLEARING");
    // The member count drops when the caller leaves, so a later joiner sees the room empty once
    // everyone has gone.
    --room.members;
    teardown(g, a, "NORMAL_CLEARING", "Sending BYE to");
    c.cause = "NORMAL_CLEARING";
}

}  // namespace

// Entry point for each call: picks the caller name and cut_fault, then the flow by weight out of
// 100: local 28, video 4, outbound 20, inbound 18, IVR 9, conference 14, music on hold 7. A draw
// of 75 is at least 70 and under 79, so it gives an IVR call.
Task start_scenario(Generator& g, Call& c) {
    pick_caller_name(g, c);
    c.cut_fault = g.rng.chance(g.options.cut_rate);
    const unsigned r = g.rng.below(100);
    if (r < 28) return internal_call(g, c, false, false);
    if (r < 32) return internal_call(g, c, false, true);
    if (r < 52) return internal_call(g, c, true, false);
    if (r < 70) return inbound_call(g, c);
    if (r < 79) return ivr_call(g, c);
    if (r < 93) return conference_call(g, c);
    return moh_call(g, c);
}

}  // namespace loggen
