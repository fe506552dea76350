// Dialplan applications as the EXECUTE lines and their own log lines show them.
#include "switch_text.h"

namespace loggen {

namespace {

constexpr std::array<std::string_view, 5> kAgents = {
    "Yealink SIP-T46S 66.86.0.15", "PolycomVVX-VVX_450-UA/6.4.3.5018",
    "Grandstream GXP2170 1.0.11.23", "Zoiper v2.10.19.5",
    "Linphone-Desktop/5.2.4 (ubuntu 22.04) LinphoneSDK/5.3.0"};

}  // namespace

// Writes the two lines a set application leaves: the EXECUTE line at depth 0 through exec, then a
// Debug line on the same leg echoing the key and value in brackets. Both carry l.uuid, so a reader
// grouping lines by UUID files them under this leg.
void exec_set(Generator& g, const Leg& l, string_view key, string_view value) {
    exec(g, l, 0, "set", key, '=', value);
    g.log.full(l.uuid, Level::Debug, "mod_dptools.c:1671", "SET ", l.name, " [", key, "]=[", value,
               "]");
}

// Same pair as exec_set but for export: the EXECUTE line, then the EXPORT echo of key and value
// under the leg's UUID.
void exec_export(Generator& g, const Leg& l, string_view key, string_view value) {
    exec(g, l, 0, "export", key, '=', value);
    g.log.full(l.uuid, Level::Debug, "switch_channel.c:1334", "EXPORT (export_vars) [", key, "]=[",
               value, "]");
}

// Writes one received digit in one of three shapes picked at random: an RTP report then the
// channel's RECV line, an INFO report then the RECV line, or the RECV line alone. Every branch
// ends with the same RECV DTMF line, so the digit and its duration can always be found there.
void dtmf(Generator& g, Leg& l, char digit) {
    // Duration in steps of 40 from 640: a draw of 5 gives 640 + 5 * 40 = 840.
    const int duration = 640 + 40 * static_cast<int>(g.rng.below(20));
    switch (g.rng.below(3)) {
        case 0:
            g.log.full(l.uuid, Level::Debug, "switch_rtp.c:8180", "RTP RECV DTMF ", digit, ':',
                       duration);
            g.log.full(l.uuid, Level::Debug, "switch_channel.c:488", "RECV DTMF ", digit, ':',
                       duration);
            break;
        case 1:
            g.log.full(l.uuid, Level::Info, "sofia.c:11205", "INFO DTMF(", digit, ")");
            g.log.full(l.uuid, Level::Debug, "switch_channel.c:488", "RECV DTMF ", digit, ':',
                       duration);
            break;
        default:
            g.log.full(l.uuid, Level::Debug, "switch_channel.c:488", "RECV DTMF ", digit, ':',
                       duration);
            break;
    }
}

// Data long enough to overflow mod_logfile's write buffer: a SIP header carried into a variable.
std::string routing_blob(Generator& g) {
    std::string s;
    // The blob grows item by item until it reaches this length, so it ends up at or a little past
    // a target between 2200 and 3400 characters.
    const auto target = static_cast<std::size_t>(g.rng.between(2200, 3400));
    // Each item is a bracketed SIP URI with a random host number and an eight-digit tag, followed
    // by a comma.
    while (s.size() < target) {
        s += "<sip:sbc" + std::to_string(g.rng.below(40)) +
             ".carrier.example.net;lr;ftag=" + digits(g, 8) + ">,";
    }
    // Drops the comma left by the last item; the loop has run at least once because target is well
    // above zero, so s is not empty here.
    s.pop_back();
    return s;
}

// The answer application on a leg the switch answers itself: choose a codec from the offer, bring
// media up, print a local SDP holding only that codec, then announce the answer and set the
// callstate to ACTIVE. Used by the IVR, conference and music-on-hold flows.
void answer_app(Generator& g, Leg& l, std::span<const Codec* const> offer, bool video) {
    exec(g, l, 0, "answer", "");
    const Codec& c = codec_compare(g, l, offer);
    if (video) video_compare(g, l);
    media_up(g, l, c, video);
    g.log.full(l.uuid, Level::Debug, "mod_sofia.c:914", "Local SDP ", l.name, ":");
    const std::array<const Codec*, 1> one = {&c};
    sdp_body(g, l, true, one, video);
    g.log.full(l.uuid, Level::Notice, "mod_dptools.c:1406", "Channel [", l.name,
               "] has been answered");
    callstate(g, l, "switch_channel.c:3912", "ACTIVE");
}

// depth is passed straight to exec; the IVR flow calls this at depth 1, inside its ivr
// application.
void playback(Generator& g, Leg& l, string_view file, int depth) {
    exec(g, l, depth, "playback", file);
    g.log.full(l.uuid, Level::Debug, "switch_ivr_play_say.c:1942",
               "Codec Activated L16@8000hz 1 channels 20ms");
    g.log.full(l.uuid, Level::Debug, "switch_ivr_play_say.c:1498", "done playing file ", file);
}

// CHANNEL_DATA dump of the info application, every line UUID-prefixed as mod_logfile writes it,
// or without prefixes as an old build or a console capture shows it.
void channel_data(Generator& g, Call& c, Leg& l, const Leg* other,
                  std::span<const Codec* const> offer, int depth, bool prefixed, bool overflow) {
    // The CHANNEL_DATA header goes under the leg's UUID when prefixed, otherwise as a system line
    // without one, and the body lines below follow the same choice.
    exec(g, l, depth, "info", "");
    if (prefixed)
        g.log.full(l.uuid, Level::Info, "mod_dptools.c:1761", "CHANNEL_DATA:");
    else
        g.log.sys(Level::Info, "mod_dptools.c:1761", "CHANNEL_DATA:");
    // Every body line goes through this lambda, so a single flag decides between UUID-prefixed
    // continuation lines (pre) and bare lines (plain) for the whole dump.
    auto line = [&](const auto&... parts) {
        if (prefixed)
            g.log.pre(l.uuid, parts...);
        else
            g.log.plain(parts...);
    };
    // Only the A leg counts as inbound; any other role reports outbound and Channel-HIT-Dialplan
    // false.
    const bool inbound = l.role == "a";
    const string_view dir = inbound ? "inbound" : "outbound";
    // The caller name may hold the Latin-1 bytes picked in pick_caller_name; it is wrapped in
    // Tainted before going into the three name lines below.
    const Tainted name{c.caller_name};
    line("Channel-State: [CS_EXECUTE]");
    line("Channel-Call-State: [", l.callstate, "]");
    line("Channel-State-Number: [4]");
    line("Channel-Name: [", l.name, "]");
    line("Unique-ID: [", l.uuid, "]");
    line("Call-Direction: [", dir, "]");
    line("Presence-Call-Direction: [", dir, "]");
    line("Channel-HIT-Dialplan: [", inbound ? "true" : "false", "]");
    line("Channel-Presence-ID: [", c.caller, "@", kDomain, "]");
    line("Channel-Call-UUID: [", c.legs.front()->uuid, "]");
    // Answer-State follows the leg's current callstate: ACTIVE gives answered, anything else
    // early.
    line("Answer-State: [", string_view(l.callstate) == "ACTIVE" ? "answered" : "early", "]");
    line("Channel-Read-Codec-Name: [PCMU]");
    line("Channel-Read-Codec-Rate: [8000]");
    line("Channel-Read-Codec-Bit-Rate: [64000]");
    line("Channel-Write-Codec-Name: [PCMU]");
    line("Channel-Write-Codec-Rate: [8000]");
    line("Channel-Write-Codec-Bit-Rate: [64000]");
    line("Caller-Direction: [", dir, "]");
    line("Caller-Logical-Direction: [", dir, "]");
    line("Caller-Username: [", c.caller, "]");
    line("Caller-Dialplan: [XML]");
    line("Caller-Caller-ID-Name: [", name, "]");
    line("Caller-Caller-ID-Number: [", c.caller, "]");
    line("Caller-Orig-Caller-ID-Name: [", name, "]");
    line("Caller-Orig-Caller-ID-Number: [", c.caller, "]");
    line("Caller-Network-Addr: [", l.remote_ip, "]");
    line("Caller-ANI: [", c.caller, "]");
    line("Caller-Destination-Number: [", c.callee, "]");
    line("Caller-Unique-ID: [", l.uuid, "]");
    line("Caller-Source: [mod_sofia]");
    line("Caller-Context: [", c.context, "]");
    line("Caller-Channel-Name: [", l.name, "]");
    line("Caller-Profile-Index: [1]");
    line("Caller-Profile-Created-Time: [", c.start, "]");
    line("Caller-Channel-Created-Time: [", c.start, "]");
    // The answered time is set 1500 units of kMilli before the current log time.
    line("Caller-Channel-Answered-Time: [", g.log.now() - 1500 * kMilli, "]");
    // Other-Leg-Unique-ID appears only when a partner is passed; the conference flow passes
    // nullptr, so its dumps have none.
    if (other != nullptr) line("Other-Leg-Unique-ID: [", other->uuid, "]");
    line("variable_direction: [", dir, "]");
    line("variable_uuid: [", l.uuid, "]");
    line("variable_session_id: [", l.session_no, "]");
    line("variable_sip_from_user: [", c.caller, "]");
    line("variable_sip_from_host: [", kDomain, "]");
    line("variable_sip_from_display: [", name, "]");
    line("variable_channel_name: [", l.name, "]");
    // A leg that received an INVITE keeps its Call-ID. The random digits are drawn either way, so
    // that a seed goes on giving the same log after this line.
    const std::string made_up = digits(g, 10) + "@" + l.remote_ip;
    line("variable_sip_call_id: [", l.sip_call_id.empty() ? made_up : l.sip_call_id, "]");
    line("variable_sip_network_ip: [", l.remote_ip, "]");
    line("variable_sip_network_port: [5060]");
    // Drawn after made_up's digits, so the order of random draws stays the same whichever Call-ID
    // is printed.
    line("variable_sip_user_agent: [", kAgents[g.rng.below(kAgents.size())], "]");
    // The blob of 2200 to 3400 characters is drawn only with overflow, so the random sequence from
    // here on differs between overflowing and normal dumps.
    if (overflow) line("variable_sip_h_X-Routing-Data: [", routing_blob(g), "]");
    // The remote SDP as a variable: a value that runs over several lines and closes with "]".
    line("variable_switch_r_sdp: [v=0");
    // Continuation lines of the multi-line value; a line holding only "]" closes it before the
    // next variable begins.
    line("o=- 20000 20000 IN IP4 ", l.remote_ip);
    line("s=SDP data");
    line("c=IN IP4 ", l.remote_ip);
    line("t=0 0");
    std::string pts;
    // Builds the payload-type list as a space before each offered codec's pt; telephone-event's
    // 101 is appended after it on the m= line.
    for (const Codec* k : offer) pts += ' ' + std::to_string(k->pt);
    line("m=audio ", l.remote_port, " RTP/AVP", pts, " 101");
    for (const Codec* k : offer) line("a=rtpmap:", k->pt, ' ', k->name, '/', k->rate);
    line("a=rtpmap:101 telephone-event/8000");
    line("a=ptime:20");
    line("]");
    line("variable_rtp_use_codec_string: [OPUS,G722,PCMU,PCMA]");
    line("variable_endpoint_disposition: [ANSWER]");
    // Conference fields only for calls with a room. The member id is next_member_id - 1, the id
    // the room handed out most recently: this caller's own only if nobody joined after.
    if (!c.conference.empty()) {
        Generator::Room& r = g.room(c.conference);
        line("variable_conference_name: [", c.conference, "]");
        line("variable_conference_uuid: [", r.uuid, "]");
        line("variable_conference_member_id: [", r.next_member_id - 1, "]");
    }
    // bridge_uuid and signal_bond both name the partner's UUID, the same one as
    // Other-Leg-Unique-ID above.
    if (other != nullptr) {
        line("variable_bridge_uuid: [", other->uuid, "]");
        line("variable_signal_bond: [", other->uuid, "]");
    }
    line("variable_current_application: [info]");
}

}  // namespace loggen
