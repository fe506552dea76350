// What happens on the simulated switch: the call flows and background chatter, written with the
// wording, source positions and ordering that FreeSWITCH 1.10 uses in its log.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"

namespace loggen {
namespace {

using std::string;
using std::string_view;

// Used both as the SIP domain in dialplan and SDP text and as the local RTP address.
constexpr string_view kDomain = "10.0.0.10";  // the switch's own address and SIP domain
constexpr string_view kVersion = "1.10.11-release git 2ee7b5a 2023-12-22 16:14:10Z 64bit";
constexpr string_view kGateway = "carrier";
constexpr string_view kCarrierIp = "198.51.100.20";

// Ordinary caller names, drawn uniformly unless the bad-UTF-8 chance succeeds in pick_caller_name.
constexpr std::array<string_view, 16> kNames = {
    "Alice Martin",  "Bob Keller",     "Carol Nguyen", "David Okafor",   "Emma Rossi",
    "Frank Weber",   "Grace Kim",      "Henry Dubois", "Irene Costa",    "Jack Novak",
    "Karen Silva",   "Liam O'Brien",   "Maria Garcia", "Noah Jensen",    "Olivia Brown",
    "Paul Schmidt"};
// Names sent by phones that still speak Latin-1: their bytes are not valid UTF-8.
constexpr std::array<string_view, 4> kLatin1Names = {
    "Jos\xe9 Mu\xf1oz", "Fran\xe7ois Lef\xe8vre", "J\xfcrgen M\xfcller", "Bj\xf6rn \xc5str\xf6m"};
// User-Agent values, one drawn for each CHANNEL_DATA dump.
constexpr std::array<string_view, 5> kAgents = {
    "Yealink SIP-T46S 66.86.0.15", "PolycomVVX-VVX_450-UA/6.4.3.5018",
    "Grandstream GXP2170 1.0.11.23", "Zoiper v2.10.19.5",
    "Linphone-Desktop/5.2.4 (ubuntu 22.04) LinphoneSDK/5.3.0"};

// A codec as it appears in SDP and in codec log lines: payload type, clock rate, and the bitrate
// printed in Set Codec lines (0 for opus).
struct Codec {
    string_view name;
    int pt;
    int rate;
    int bitrate;
};
// The opus entry uses payload type 116 and a 48000 clock rate. The SDP writer gives it its own
// rtpmap and fmtp text.
constexpr Codec kOpus{"opus", 116, 48000, 0};
constexpr Codec kG722{"G722", 9, 8000, 64000};
constexpr Codec kPcmu{"PCMU", 0, 8000, 64000};
constexpr Codec kPcma{"PCMA", 8, 8000, 64000};
constexpr Codec kG729{"G729", 18, 8000, 8000};
// Our preference order. codec_compare walks it for each offered codec, and B legs offer all of it
// in their local SDP.
constexpr std::array<const Codec*, 4> kLocalPrefs = {&kOpus, &kG722, &kPcmu, &kPcma};

// Builds the "name:pt:rate:20:bitrate:1" key printed in the Audio Codec Compare lines. Example:
// kG722 gives "G722:9:8000:20:64000:1".
std::string token(const Codec& c) {
    return string(c.name) + ':' + std::to_string(c.pt) + ':' + std::to_string(c.rate) + ":20:" +
           std::to_string(c.bitrate) + ":1";
}

// ---------------------------------------------------------------- small helpers

std::string digits(Generator& g, int n) {
    // Each digit takes one below(10) draw, so n digits use n random numbers in order.
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + g.rng.below(10));
    return s;
}

// Extensions run from 1000 to 1019, the range that is_local accepts.
std::string extension(Generator& g) { return std::to_string(1000 + g.rng.below(20)); }

// Builds +1 followed by ten digits: the first digit of each of the first two groups is 2 to 9, for
// 12 characters in all, which is the shape is_pstn accepts. Example: draws 3, "41", 5 and six more
// digits give "+13415" plus those six.
std::string e164(Generator& g) {
    return "+1" + std::to_string(2 + g.rng.below(8)) + digits(g, 2) + std::to_string(2 + g.rng.below(8)) +
           digits(g, 6);
}

std::string phone_ip(Generator& g) { return "10.0.1." + std::to_string(20 + g.rng.below(200)); }

// Formats a UTC time as "Day, DD Mon YYYY hh:mm:ss +0000" for the RFC2822_DATE variable.
std::string rfc2822(Micros t) {
    static constexpr std::array<string_view, 7> kDays = {"Thu", "Fri", "Sat", "Sun",
                                                         "Mon", "Tue", "Wed"};
    static constexpr std::array<string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t secs = t / kSecond;
    const Civil c = civil_from_seconds(secs);
    // Day 0 of the Unix epoch was a Thursday, so the table starts there. The double modulo keeps
    // times before the epoch in 0..6. Example: 4 days after the epoch gives index 4, Monday.
    const auto day = static_cast<std::size_t>(((secs / 86400) % 7 + 7) % 7);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[day].data(),
                  c.day, kMonths[static_cast<std::size_t>(c.month - 1)].data(), c.year, c.hour,
                  c.minute, c.second);
    return buf;
}

// The chance draw comes first, then one index into whichever list won. Changing either list's size
// therefore changes all later random numbers.
void pick_caller_name(Generator& g, Call& c) {
    if (g.rng.chance(g.options.bad_utf8_rate))
        c.caller_name = kLatin1Names[g.rng.below(kLatin1Names.size())];
    else
        c.caller_name = kNames[g.rng.below(kNames.size())];
}

// Adds the leg to the call before drawing its UUID and ports, so the order of draws is UUID, then
// local port, then remote port.
Leg& new_leg(Generator& g, Call& c, std::string role, std::string name, std::string remote_ip) {
    Leg& l = c.add_leg(std::move(role));
    g.new_uuid(l.uuid);
    l.name = std::move(name);
    l.remote_ip = std::move(remote_ip);
    // Ports are even: local in 16384..32382 and remote in 10000..29998. Video later uses port + 2.
    l.local_port = 16384 + 2 * static_cast<int>(g.rng.below(8000));
    l.remote_port = 10000 + 2 * static_cast<int>(g.rng.below(10000));
    return l;
}

// ---------------------------------------------------------------- channel state machine

void running(Generator& g, Leg& l, string_view state) {
    // The Cur and Tot counts are read when the line is written, so they reflect every open_session
    // and close_session that came before it.
    g.log.full(l.uuid, Level::Debug, "switch_core_state_machine.c:581", "(", l.name,
               ") Running State Change ", state, " (Cur ", g.live_sessions(), " Tot ",
               g.total_sessions(), ")");
}

void change(Generator& g, Leg& l, string_view src, string_view from, string_view to) {
    g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") State Change ", from, " -> ", to);
}

// The "going to sleep" form is the line written as a state handler finishes, before the next state
// change.
void state(Generator& g, Leg& l, string_view src, string_view st, bool sleeping = false) {
    if (sleeping)
        g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") State ", st, " going to sleep");
    else
        g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") State ", st);
}

// Sofia legs log from a fixed source position per state, and any state not listed, such as
// EXCHANGE_MEDIA, takes the last one. Legs with sofia cleared use a single loopback position.
void endpoint(Generator& g, Leg& l, string_view st) {
    if (l.sofia) {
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

// Logs the old and new states, then stores the new one, so a leg's callstate lines chain together.
// Only the pointer is kept, which is why callers pass string literals.
void callstate(Generator& g, Leg& l, string_view src, const char* to) {
    g.log.full(l.uuid, Level::Debug, src, "(", l.name, ") Callstate Change ", l.callstate, " -> ",
               to);
    l.callstate = to;
}

void entering(Generator& g, Leg& l, string_view st) {
    g.log.full(l.uuid, Level::Debug, "sofia.c:7493", "Channel ", l.name, " entering state ", st);
}

// open_session runs before the New Channel line, so this leg is already counted in the session
// totals that later lines print.
void new_channel(Generator& g, Leg& l) {
    g.open_session(l);
    g.log.full(l.uuid, Level::Notice, "switch_channel.c:1142", "New Channel ", l.name, " [",
               l.uuid, "]");
}

// The CS_INIT handling shared by inbound and outgoing legs. Callers add the INIT to ROUTING
// transition themselves.
void init_to_routing(Generator& g, Leg& l) {
    running(g, l, "CS_INIT");
    state(g, l, "switch_core_state_machine.c:624", "INIT");
    endpoint(g, l, "INIT");
}

// Moves a leg from ROUTING to EXECUTE after the dialplan has chosen its actions, ending with the
// standard EXECUTE handler line.
void routing_to_execute(Generator& g, Leg& l) {
    change(g, l, "switch_core_state_machine.c:281", "CS_ROUTING", "CS_EXECUTE");
    state(g, l, "switch_core_state_machine.c:640", "ROUTING", true);
    running(g, l, "CS_EXECUTE");
    state(g, l, "switch_core_state_machine.c:647", "EXECUTE");
    endpoint(g, l, "EXECUTE");
    standard(g, l, "switch_core_state_machine.c:323", "EXECUTE");
}

// ---------------------------------------------------------------- media

void sdp_body(Generator& g, Leg& l, bool ours, std::span<const Codec* const> codecs, bool video) {
    // For our own SDP, the switch address and the leg's local port are used; for the remote SDP,
    // the leg's remote address and port.
    const string_view ip = ours ? kDomain : string_view(l.remote_ip);
    const int port = ours ? l.local_port : l.remote_port;
    // The session id is one random draw in 1709600000..1710499999. Our origin line shows the
    // version one higher, while the remote line repeats the id.
    const std::uint64_t session = 1709600000 + g.rng.below(900000);
    g.log.pre(l.uuid, "v=0");
    if (ours)
        g.log.pre(l.uuid, "o=FreeSWITCH ", session, ' ', session + 1, " IN IP4 ", ip);
    else
        g.log.pre(l.uuid, "o=- ", session, ' ', session, " IN IP4 ", ip);
    g.log.pre(l.uuid, ours ? "s=FreeSWITCH" : "s=SDP data");
    g.log.pre(l.uuid, "c=IN IP4 ", ip);
    g.log.pre(l.uuid, "t=0 0");
    std::string pts;
    for (const Codec* c : codecs) pts += ' ' + std::to_string(c->pt);
    // Payload types follow the offer's order, then 101 for telephone events. Example: PCMU, PCMA,
    // G729 gives "RTP/AVP 0 8 18 101".
    g.log.pre(l.uuid, "m=audio ", port, " RTP/AVP", pts, " 101");
    for (const Codec* c : codecs) {
        // Opus gets a stereo rtpmap and an fmtp line. Every other codec prints its table name and
        // rate.
        if (c->name == "opus") {
            g.log.pre(l.uuid, "a=rtpmap:", c->pt, " opus/48000/2");
            g.log.pre(l.uuid, "a=fmtp:", c->pt, " useinbandfec=1; maxplaybackrate=48000");
        } else {
            g.log.pre(l.uuid, "a=rtpmap:", c->pt, ' ', c->name, '/', c->rate);
        }
        // The G729 fmtp line writes payload 18 as a literal; kG729 has that same payload type.
        if (c->name == "G729") g.log.pre(l.uuid, "a=fmtp:18 annexb=no");
    }
    g.log.pre(l.uuid, "a=rtpmap:101 telephone-event/8000");
    g.log.pre(l.uuid, "a=fmtp:101 0-15");
    g.log.pre(l.uuid, "a=ptime:20");
    g.log.pre(l.uuid, "a=sendrecv");
    if (video) {
        g.log.pre(l.uuid, "m=video ", port + 2, " RTP/AVP 102 96");
        g.log.pre(l.uuid, "b=AS:1024");
        g.log.pre(l.uuid, "a=rtpmap:102 H264/90000");
        g.log.pre(l.uuid, "a=fmtp:102 profile-level-id=42e01f;packetization-mode=1");
        g.log.pre(l.uuid, "a=rtpmap:96 VP8/90000");
        g.log.pre(l.uuid, "a=sendrecv");
    }
    // The empty line ends the SDP block that pre continues.
    g.log.pre(l.uuid, "");
}

void remote_sdp(Generator& g, Leg& l, std::span<const Codec* const> codecs, bool video) {
    g.log.full(l.uuid, Level::Debug, "sofia.c:7503", "Remote SDP:");
    sdp_body(g, l, false, codecs, video);
}

// The codec the remote offer and our preferences agree on; writes the comparison run.
const Codec& codec_compare(Generator& g, Leg& l, std::span<const Codec* const> offer) {
    // Compares every offered codec with every local preference, logging one line per pair and a
    // match line for each equal name. The first offered codec that matches wins, so the remote's
    // order decides. Example: an offer of G722, PCMU, PCMA gives 12 compare lines and 3 matches,
    // and returns G722.
    const Codec* chosen = nullptr;
    for (const Codec* r : offer) {
        for (const Codec* ours : kLocalPrefs) {
            g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5526", "Audio Codec Compare [",
                       token(*r), "]/[", token(*ours), "]");
            if (r->name == ours->name) {
                g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5588",
                           "Audio Codec Compare [", token(*r), "] ++++ is saved as a match");
                if (chosen == nullptr) chosen = r;
            }
        }
    }
    // With no common name, PCMU is returned.
    if (chosen == nullptr) chosen = &kPcmu;
    return *chosen;
}

// Fixed text: H264 and VP8 are logged as matches regardless of the offer.
void video_compare(Generator& g, Leg& l) {
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5526", "Video Codec Compare [H264:102]/[VP8:96]");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5526", "Video Codec Compare [H264:102]/[H264:102]");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5588", "Video Codec Compare [H264:102] is saved as a match");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5526", "Video Codec Compare [VP8:96]/[VP8:96]");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5588", "Video Codec Compare [VP8:96] is saved as a match");
}

void media_up(Generator& g, Leg& l, const Codec& c, bool video) {
    // Samples per 20 ms are rate/50: 160 at 8000 Hz and 960 for opus. The timer line reports the
    // same figure as bytes.
    const int samples = c.rate / 50;
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5438", "Set telephone-event payload to 101@8000");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:3731", "Set Codec ", l.name, ' ', c.name,
               '/', c.rate, " 20 ms ", samples, " samples ", c.bitrate, " bits 1 channels");
    g.log.full(l.uuid, Level::Debug, "switch_core_codec.c:111", l.name, " Original read codec set to ",
               c.name, ':', c.pt);
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5856", l.name,
               " Set 2833 dtmf send payload to 101 recv payload to 101");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8660", "AUDIO RTP [", l.name, "] ", kDomain,
               " port ", l.local_port, " -> ", l.remote_ip, " port ", l.remote_port, " codec: ", c.pt,
               " ms: 20");
    g.log.full(l.uuid, Level::Debug, "switch_rtp.c:4566", "Starting timer [soft] ", samples,
               " bytes per 20ms");
    if (video) {
        g.log.full(l.uuid, Level::Debug, "switch_core_media.c:3731", "Set Codec ", l.name,
                   " H264/90000 0 ms 0 samples 0 bits 1 channels");
        g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8660", "VIDEO RTP [", l.name, "] ",
                   kDomain, " ", l.local_port + 2, " -> ", l.remote_ip, " port ", l.remote_port + 2,
                   " codec: 102 ms: 0");
    }
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8973", l.name, " Set 2833 dtmf send payload to 101");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8980", l.name, " Set 2833 dtmf receive payload to 101");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:9003", l.name, " Set rtp dtmf delay to 40");
}

// ---------------------------------------------------------------- applications

template <class... P>
void exec(Generator& g, const Leg& l, int depth, string_view app, const P&... args) {
    // The arguments are written back to back inside the parentheses with no separator, so callers
    // supply their own '=' or spaces. Depth is 0 for dialplan actions and 1 for applications
    // started from inside another one.
    g.log.pre(l.uuid, "EXECUTE [depth=", depth, "] ", l.name, ' ', app, '(', args..., ')');
}

// Each executed set is followed by the dptools SET line with the same key and value.
void exec_set(Generator& g, const Leg& l, string_view key, string_view value) {
    exec(g, l, 0, "set", key, '=', value);
    g.log.full(l.uuid, Level::Debug, "mod_dptools.c:1671", "SET ", l.name, " [", key, "]=[", value, "]");
}

// Like exec_set, but the confirmation line is the channel's export line.
void exec_export(Generator& g, const Leg& l, string_view key, string_view value) {
    exec(g, l, 0, "export", key, '=', value);
    g.log.full(l.uuid, Level::Debug, "switch_channel.c:1334", "EXPORT (export_vars) [", key, "]=[",
               value, "]");
}

// The duration is 640..1400 in steps of 40 and is drawn before the path. Example: below(20) = 5
// gives 840.
void dtmf(Generator& g, Leg& l, char digit) {
    const int duration = 640 + 40 * static_cast<int>(g.rng.below(20));
    // Three equally likely traces: an RTP event, a SIP INFO line, or the channel line alone. Every
    // path ends with the same RECV DTMF line.
    switch (g.rng.below(3)) {
        case 0:
            g.log.full(l.uuid, Level::Debug, "switch_rtp.c:8180", "RTP RECV DTMF ", digit, ':', duration);
            g.log.full(l.uuid, Level::Debug, "switch_channel.c:488", "RECV DTMF ", digit, ':', duration);
            break;
        case 1:
            g.log.full(l.uuid, Level::Info, "sofia.c:11205", "INFO DTMF(", digit, ")");
            g.log.full(l.uuid, Level::Debug, "switch_channel.c:488", "RECV DTMF ", digit, ':', duration);
            break;
        default:
            g.log.full(l.uuid, Level::Debug, "switch_channel.c:488", "RECV DTMF ", digit, ':', duration);
            break;
    }
}

// Data long enough to overflow mod_logfile's write buffer: a SIP header carried into a variable.
std::string routing_blob(Generator& g) {
    std::string s;
    // The target is 2200..3400 characters, above the 2048-byte buffer named in the usage text, so
    // a record that holds the result overflows that buffer. Each pass adds one route and a comma,
    // so the string can overshoot the target by one entry.
    const auto target = static_cast<std::size_t>(g.rng.between(2200, 3400));
    while (s.size() < target) {
        s += "<sip:sbc" + std::to_string(g.rng.below(40)) + ".carrier.example.net;lr;ftag=" +
             digits(g, 8) + ">,";
    }
    // Removes the comma after the last route. The loop has run at least once because the target is
    // at least 2200.
    s.pop_back();
    return s;
}

// Picks the codec from the offer, brings media up, writes our local SDP with only the chosen
// codec, and only then marks the leg answered and ACTIVE.
void answer_app(Generator& g, Leg& l, std::span<const Codec* const> offer, bool video) {
    exec(g, l, 0, "answer", "");
    const Codec& c = codec_compare(g, l, offer);
    if (video) video_compare(g, l);
    media_up(g, l, c, video);
    g.log.full(l.uuid, Level::Debug, "mod_sofia.c:914", "Local SDP ", l.name, ":");
    const std::array<const Codec*, 1> one = {&c};
    // Our answer lists only the chosen codec, while our offer on an outgoing leg lists all
    // preferences.
    sdp_body(g, l, true, one, video);
    g.log.full(l.uuid, Level::Notice, "mod_dptools.c:1406", "Channel [", l.name, "] has been answered");
    callstate(g, l, "switch_channel.c:3912", "ACTIVE");
}

// Playback of a file is logged as its EXECUTE line, codec activation and a done line, with no time
// passing in between.
void playback(Generator& g, Leg& l, string_view file, int depth = 0) {
    exec(g, l, depth, "playback", file);
    g.log.full(l.uuid, Level::Debug, "switch_ivr_play_say.c:1942",
               "Codec Activated L16@8000hz 1 channels 20ms");
    g.log.full(l.uuid, Level::Debug, "switch_ivr_play_say.c:1498", "done playing file ", file);
}

// CHANNEL_DATA dump of the info application, every line UUID-prefixed as mod_logfile writes it,
// or without prefixes as an old build or a console capture shows it.
void channel_data(Generator& g, Call& c, Leg& l, const Leg* other, std::span<const Codec* const> offer,
                  int depth, bool prefixed, bool overflow) {
    // With prefixed set, the header goes through full and every dump line through pre with the
    // leg's UUID. Without it, the header is a system line and the body is written with no prefix
    // at all.
    exec(g, l, depth, "info", "");
    if (prefixed)
        g.log.full(l.uuid, Level::Info, "mod_dptools.c:1761", "CHANNEL_DATA:");
    else
        g.log.sys(Level::Info, "mod_dptools.c:1761", "CHANNEL_DATA:");
    // Sends every dump line through the same path as the header chosen above, so one dump never
    // mixes the two styles.
    auto line = [&](const auto&... parts) {
        if (prefixed)
            g.log.pre(l.uuid, parts...);
        else
            g.log.plain(parts...);
    };
    // Only the leg whose role is "a" is reported as inbound and as having hit the dialplan.
    const bool inbound = l.role == "a";
    const string_view dir = inbound ? "inbound" : "outbound";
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
    // The call UUID is the first leg's, so every leg of a call reports the same value.
    line("Channel-Call-UUID: [", c.legs.front()->uuid, "]");
    // Any callstate other than ACTIVE is reported as early.
    line("Answer-State: [", string_view(l.callstate) == "ACTIVE" ? "answered" : "early", "]");
    // The read and write codec lines are fixed to PCMU whatever codec_compare chose.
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
    // The answer time is set 1.5 s before the current log time.
    line("Caller-Channel-Answered-Time: [", g.log.now() - 1500 * kMilli, "]");
    if (other != nullptr) line("Other-Leg-Unique-ID: [", other->uuid, "]");
    line("variable_direction: [", dir, "]");
    line("variable_uuid: [", l.uuid, "]");
    line("variable_session_id: [", l.session_no, "]");
    line("variable_sip_from_user: [", c.caller, "]");
    line("variable_sip_from_host: [", kDomain, "]");
    line("variable_sip_from_display: [", name, "]");
    line("variable_channel_name: [", l.name, "]");
    // Each dump draws a fresh call-id, independent of the one in the INVITE line.
    line("variable_sip_call_id: [", digits(g, 10), "@", l.remote_ip, "]");
    line("variable_sip_network_ip: [", l.remote_ip, "]");
    line("variable_sip_network_port: [5060]");
    line("variable_sip_user_agent: [", kAgents[g.rng.below(kAgents.size())], "]");
    // With overflow, this single line is longer than the logfile buffer.
    if (overflow) line("variable_sip_h_X-Routing-Data: [", routing_blob(g), "]");
    // The remote SDP as a variable: a value that runs over several lines and closes with "]".
    line("variable_switch_r_sdp: [v=0");
    // The SDP variable uses a fixed session id and lists only rtpmap lines, unlike sdp_body. The
    // closing "]" on its own line ends the multi-line value.
    line("o=- 20000 20000 IN IP4 ", l.remote_ip);
    line("s=SDP data");
    line("c=IN IP4 ", l.remote_ip);
    line("t=0 0");
    std::string pts;
    for (const Codec* k : offer) pts += ' ' + std::to_string(k->pt);
    line("m=audio ", l.remote_port, " RTP/AVP", pts, " 101");
    for (const Codec* k : offer) line("a=rtpmap:", k->pt, ' ', k->name, '/', k->rate);
    line("a=rtpmap:101 telephone-event/8000");
    line("a=ptime:20");
    line("]");
    line("variable_rtp_use_codec_string: [OPUS,G722,PCMU,PCMA]");
    line("variable_endpoint_disposition: [ANSWER]");
    if (!c.conference.empty()) {
        // The room is looked up by the call's conference name; conference_call has already joined
        // this caller to it.
        Generator::Room& r = g.room(c.conference);
        line("variable_conference_name: [", c.conference, "]");
        line("variable_conference_uuid: [", r.uuid, "]");
        // Reports the room's most recently issued member id.
        line("variable_conference_member_id: [", r.next_member_id - 1, "]");
    }
    if (other != nullptr) {
        line("variable_bridge_uuid: [", other->uuid, "]");
        line("variable_signal_bond: [", other->uuid, "]");
    }
    line("variable_current_application: [info]");
}

// ---------------------------------------------------------------- dialplan

struct Action {
    // The application name, its argument as the dialplan XML has it, and the text the EXECUTE line
    // shows.
    string app;
    string raw;       // as the dialplan XML has it
    string expanded;  // as the EXECUTE line shows it
};

// The regex is only printed; the match is decided by the function. Both must describe the same
// destinations for the trace to read consistently.
struct Rule {
    string_view name;
    string_view regex;
    bool (*matches)(string_view dest);
};

// These rules are logged as FAIL for every destination the scenarios dial.
bool never(string_view) { return false; }
// A four-character destination starting with "30": the conference rooms 3000..3003 that
// conference_call dials.
bool is_conference(string_view d) { return d.size() == 4 && d.substr(0, 2) == "30"; }
bool is_moh(string_view d) { return d == "9664"; }
bool is_echo(string_view d) { return d == "9196"; }
bool is_ivr(string_view d) { return d == "5000"; }
// A four-character destination starting with "10" whose third character is at most '1', so
// 1000..1019 among digit strings.
bool is_local(string_view d) { return d.size() == 4 && d.substr(0, 2) == "10" && d[2] <= '1'; }
// Twelve characters starting with "+1", the shape that e164 produces.
bool is_pstn(string_view d) { return d.size() == 12 && d.substr(0, 2) == "+1"; }

// The rules in dialplan order. route_default tests them one by one until the first pass, so each
// earlier rule gets a FAIL line.
constexpr std::array<Rule, 17> kDefaultRules = {{
    {"global-intercept", "^886$", never},
    {"group-intercept", "^\\*8$", never},
    {"intercept-ext", "^\\*\\*(\\d+)$", never},
    {"redial", "^(redial|870)$", never},
    {"snom-demo-2", "^9001$", never},
    {"snom-demo-1", "^9000$", never},
    {"eavesdrop", "^88(\\d{4})$|^\\*0(.*)$", never},
    {"call_return", "^\\*69$|^869$|^lcr$", never},
    {"del-group", "^80(\\d{2})$", never},
    {"add-group", "^81(\\d{2})$", never},
    {"extension-intercom", "^8(10[01][0-9])$", never},
    {"nb_conferences", "^(30\\d{2})$", is_conference},
    {"hold_music", "^9664$", is_moh},
    {"echo", "^9196$", is_echo},
    {"ivr_demo", "^5000$", is_ivr},
    {"Local_Extension", "^(10[01][0-9])$", is_local},
    {"outbound_carrier", "^(?:\\+1)?(\\d{10})$", is_pstn},
}};

// Every dialplan trace line carries the leg's UUID prefix and channel name.
template <class... P>
void dp(Generator& g, Leg& l, const P&... parts) {
    g.log.pre(l.uuid, "Dialplan: ", l.name, ' ', parts...);
}

void processing(Generator& g, Call& c, Leg& l, string_view caller, string_view dest, string_view ctx) {
    // The caller name is written raw, so a Latin-1 name puts non-UTF-8 bytes into this line too.
    g.log.full(l.uuid, Level::Info, "mod_dialplan_xml.c:639", "Processing ", Tainted{c.caller_name},
               " <", caller, ">->", dest, " in context ", ctx);
}

// Routing of a leg through the default context up to the extension that takes dest; the
// actions are written as the dialplan traces them.
void route_default(Generator& g, Call& c, Leg& l, string_view caller, string_view dest,
                   const std::vector<Action>& actions, bool with_sdp) {
    // Traces the default context's preamble, then the rule scan, then the matching extension's
    // actions. It then moves the leg into EXECUTE and runs the two global actions with their
    // values expanded.
    processing(g, c, l, caller, dest, "default");
    dp(g, l, "parsing [default->unloop] continue=false");
    dp(g, l, "Regex (PASS) [unloop] ${unroll_loops}(true) =~ /^true$/ break=on-false");
    dp(g, l, "Regex (FAIL) [unloop] ${sip_looped_call}() =~ /^true$/ break=on-false");
    dp(g, l, "parsing [default->tod_example] continue=true");
    dp(g, l, "Date/Time Match (FAIL) [tod_example] break=on-false");
    dp(g, l, "parsing [default->holiday_example] continue=true");
    dp(g, l, "Date/TimeMatch (FAIL) [holiday_example] break=on-false");
    dp(g, l, "parsing [default->global] continue=true");
    dp(g, l, "Regex (FAIL) [global] ${call_debug}(false) =~ /^true$/ break=never");
    // Writes a condition whose value is the remote SDP, so the trace has a continuation run
    // between the primary line and the closing line.
    if (with_sdp) {
        // A condition on a multi-line variable: the value's lines follow with the UUID prefix.
        dp(g, l, "Regex (FAIL) [global] ${switch_r_sdp}(v=0");
        g.log.pre(l.uuid, "o=- 20000 20000 IN IP4 ", l.remote_ip);
        g.log.pre(l.uuid, "s=SDP data");
        g.log.pre(l.uuid, "c=IN IP4 ", l.remote_ip);
        g.log.pre(l.uuid, "t=0 0");
        g.log.pre(l.uuid, "m=audio ", l.remote_port, " RTP/AVP 9 0 8 101");
        g.log.pre(l.uuid, "a=rtpmap:101 telephone-event/8000");
        g.log.pre(l.uuid, "a=ptime:20");
        g.log.pre(l.uuid, ") =~ /(AES_CM_128_HMAC_SHA1_32|AES_CM_128_HMAC_SHA1_80)/ break=never");
    }
    dp(g, l, "Absolute Condition [global]");
    dp(g, l, "Action hash(insert/${domain_name}-spymap/${caller_id_number}/${uuid})");
    dp(g, l, "Action export(RFC2822_DATE=${strftime(%a, %d %b %Y %T %z)})");
    // If no rule passes, every rule is logged as FAIL and the given actions are still written.
    for (const Rule& r : kDefaultRules) {
        dp(g, l, "parsing [default->", r.name, "] continue=false");
        const bool pass = r.matches(dest);
        dp(g, l, pass ? "Regex (PASS) [" : "Regex (FAIL) [", r.name, "] destination_number(", dest,
           ") =~ /", r.regex, "/ break=on-false");
        // The scan stops at the first pass, so later rules are not logged.
        if (pass) break;
    }
    // Actions are listed after the matching rule; they are executed only after routing_to_execute.
    for (const Action& a : actions) dp(g, l, "Action ", a.app, '(', a.raw, ')');
    routing_to_execute(g, l);
    // The global extension's hash and export actions run first, with the caller, the domain, the
    // leg's UUID and the current date filled in.
    exec(g, l, 0, "hash", "insert/", kDomain, "-spymap/", caller, "/", l.uuid);
    exec_export(g, l, "RFC2822_DATE", rfc2822(g.log.now()));
}

void route_public(Generator& g, Call& c, Leg& l, string_view caller, string_view did,
                  string_view target) {
    // Traces the DID match in the public context and the transfer into default. The leg ends back
    // in ROUTING, and the caller then runs route_default for the target.
    processing(g, c, l, caller, did, "public");
    dp(g, l, "parsing [public->unloop] continue=false");
    dp(g, l, "Regex (PASS) [unloop] ${unroll_loops}(true) =~ /^true$/ break=on-false");
    dp(g, l, "Regex (FAIL) [unloop] ${sip_looped_call}() =~ /^true$/ break=on-false");
    dp(g, l, "parsing [public->outside_call] continue=true");
    dp(g, l, "Absolute Condition [outside_call]");
    dp(g, l, "Action set(outside_call=true)");
    dp(g, l, "Action export(RFC2822_DATE=${strftime(%a, %d %b %Y %T %z)})");
    dp(g, l, "parsing [public->call_debug] continue=true");
    dp(g, l, "Regex (FAIL) [call_debug] ${call_debug}(false) =~ /^true$/ break=never");
    dp(g, l, "parsing [public->public_did] continue=false");
    dp(g, l, "Regex (PASS) [public_did] destination_number(", did, ") =~ /^(\\+1\\d{10})$/ break=on-false");
    dp(g, l, "Action set(domain_name=$${domain})");
    dp(g, l, "Action transfer(", target, " XML default)");
    routing_to_execute(g, l);
    exec_set(g, l, "outside_call", "true");
    exec_export(g, l, "RFC2822_DATE", rfc2822(g.log.now()));
    exec_set(g, l, "domain_name", kDomain);
    exec(g, l, 0, "transfer", target, " XML default");
    g.log.full(l.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", l.name, " to XML[", target,
               "@default]");
    // A transfer takes the leg from EXECUTE back to ROUTING, where the next dialplan pass starts.
    change(g, l, "switch_ivr.c:2203", "CS_EXECUTE", "CS_ROUTING");
    state(g, l, "switch_core_state_machine.c:647", "EXECUTE", true);
    running(g, l, "CS_ROUTING");
    state(g, l, "switch_core_state_machine.c:640", "ROUTING");
    endpoint(g, l, "ROUTING");
    standard(g, l, "switch_core_state_machine.c:230", "ROUTING");
}

// ---------------------------------------------------------------- legs coming and going

// A phone (or carrier) sends an INVITE: the inbound A leg up to the routing state.
Task inbound_leg(Generator& g, Call& c, Leg& a, std::span<const Codec* const> offer, bool video) {
    // The session opens first, so the receiving-invite line is logged after New Channel and the
    // first Running line.
    new_channel(g, a);
    running(g, a, "CS_NEW");
    g.log.full(a.uuid, Level::Info, "sofia.c:10460", a.name, " receiving invite from ", a.remote_ip,
               ":5060 version: ", kVersion, " call-id: ", digits(g, 9), "_", digits(g, 9), "@",
               a.remote_ip);
    g.log.sys(Level::Debug, "sofia.c:10554", "verifying acl \"domains\" for ip/port ", a.remote_ip,
              ":0.");
    state(g, a, "switch_core_state_machine.c:600", "NEW");
    g.log.sys(Level::Debug, "sofia.c:2419", "detaching session ", a.uuid);
    // The leg is detached across this await, so lines from other activity can fall between the
    // detach and re-attach lines.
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
    // The A leg rings as it enters routing, before any B leg exists.
    callstate(g, a, "switch_channel.c:2399", "RINGING");
    state(g, a, "switch_core_state_machine.c:640", "ROUTING");
    endpoint(g, a, "ROUTING");
    standard(g, a, "switch_core_state_machine.c:230", "ROUTING");
}

// The Hangup line gives the state the leg was in and the cause. Which source position is used
// depends on who ended the leg.
void hangup_line(Generator& g, Leg& l, string_view src, string_view st, string_view cause) {
    g.log.full(l.uuid, Level::Notice, src, "Hangup ", l.name, " [", st, "] [", cause, "]");
}

// From the hangup to CS_DESTROY.
void teardown(Generator& g, Leg& l, string_view cause, string_view goodbye) {
    // Runs a leg from HANGUP through REPORTING to DESTROY, with its callstate set to HANGUP.
    running(g, l, "CS_HANGUP");
    callstate(g, l, "switch_core_state_machine.c:844", "HANGUP");
    state(g, l, "switch_core_state_machine.c:846", "HANGUP");
    // Only sofia legs log the SIP hang-up line. An empty goodbye skips the line that names the
    // BYE, CANCEL or reply sent.
    if (l.sofia) {
        g.log.full(l.uuid, Level::Debug, "mod_sofia.c:469", "Channel ", l.name, " hanging up, cause: ", cause);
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
    g.log.full(l.uuid, Level::Notice, "switch_core_session.c:1766", "Close Channel ", l.name, " [CS_DESTROY]");
    // close_session runs before the CS_DESTROY Running line, so that line's Cur count no longer
    // includes this leg.
    g.close_session(l);
    running(g, l, "CS_DESTROY");
    state(g, l, "switch_core_state_machine.c:745", "DESTROY");
    endpoint(g, l, "DESTROY");
    standard(g, l, "switch_core_state_machine.c:175", "DESTROY");
    state(g, l, "switch_core_state_machine.c:745", "DESTROY", true);
}

// The ways an outgoing leg can end: answered, busy, unanswered, rejected, or cancelled by the
// caller.
enum class Outcome { Answer, Busy, NoAnswer, Rejected, Cancel };

// Answer falls to the default branch and reports NORMAL_CLEARING.
const char* cause_of(Outcome o) {
    switch (o) {
        case Outcome::Busy: return "USER_BUSY";
        case Outcome::NoAnswer: return "NO_ANSWER";
        case Outcome::Rejected: return "CALL_REJECTED";
        case Outcome::Cancel: return "ORIGINATOR_CANCEL";
        default: return "NORMAL_CLEARING";
    }
}

// One draw out of 100: 76 answer, 8 no answer, 6 busy, 4 rejected, 6 caller cancel. Example: r =
// 85 gives Busy.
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
    // The A leg exports RFC2822_DATE to the originate event before the B leg exists.
    g.log.full(a.uuid, Level::Debug, "switch_channel.c:1288", a.name,
               " EXPORTING[export_vars] [RFC2822_DATE]=[", rfc2822(g.log.now()), "] to event");
    g.log.sys(Level::Debug, "switch_ivr_originate.c:2301", "Parsing global variables");
    new_channel(g, b);
    change(g, b, "mod_sofia.c:5110", "CS_NEW", "CS_INIT");
    init_to_routing(g, b);
    if (b.sofia) {
        g.log.full(b.uuid, Level::Info, "sofia_glue.c:1659", b.name, " sending invite call-id: (null)");
        g.log.full(b.uuid, Level::Debug, "sofia_glue.c:1662", b.name, " sending invite version: ", kVersion);
        g.log.pre(b.uuid, "Local SDP:");
        // An outgoing leg offers every local preference, in our order.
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

    // The B leg waits before any reply arrives.
    co_await g.sleep_ms(c, 40, 400);
    // A reject comes before ringing, so neither leg shows early media. The A leg stays up for the
    // caller to handle.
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

    // No answer rings for 25 to 30 s, then the B leg is cancelled; the A leg stays up.
    if (outcome == Outcome::NoAnswer) {
        co_await g.sleep_ms(c, 25000, 30000);
        g.log.full(b.uuid, Level::Notice, "switch_ivr_originate.c:3478", "Hangup ", b.name,
                   " [CS_CONSUME_MEDIA] [NO_ANSWER]");
        teardown(g, b, "NO_ANSWER", "Sending CANCEL to");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:4056",
                   "Originate Resulted in Error Cause: 19 [NO_ANSWER]");
        co_return;
    }
    // Ringing lasts 1.5 to 4 s before busy, and 1.5 to 14 s before an answer or a caller cancel.
    co_await g.sleep_ms(c, 1500, outcome == Outcome::Busy ? 4000 : 14000);
    if (outcome == Outcome::Busy) {
        entering(g, b, "[terminated][486]");
        hangup_line(g, b, "sofia.c:8736", "CS_CONSUME_MEDIA", "USER_BUSY");
        teardown(g, b, "USER_BUSY", "");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:4056",
                   "Originate Resulted in Error Cause: 17 [USER_BUSY]");
        co_return;
    }
    // The caller hangs up while the B leg rings. Both legs are torn down here, the B leg first.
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
    // 40% of answers come back G722-first, so codec_compare picks G722. Otherwise the PCMU-first
    // offer yields PCMU.
    if (g.rng.chance(0.4)) offer = {&kG722, &kPcmu, &kPcma};
    if (b.sofia) {
        entering(g, b, "[completing][200]");
        remote_sdp(g, b, offer, video);
        entering(g, b, "[ready][200]");
    }
    // Legs with sofia cleared skip the SIP SDP lines above but are still negotiated against the
    // same offer.
    const Codec& codec = codec_compare(g, b, offer);
    if (video) video_compare(g, b);
    media_up(g, b, codec, video);
    g.log.full(b.uuid, Level::Notice, "sofia.c:8681", "Channel [", b.name, "] has been answered");
    callstate(g, b, "switch_channel.c:3912", "ACTIVE");
    g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:3913",
               "Originate Resulted in Success: [", b.name, "] Peer UUID: ", b.uuid);
    std::array<const Codec*, 1> one = {&codec};
    g.log.full(a.uuid, Level::Debug, "mod_sofia.c:914", "Local SDP ", a.name, ":");
    sdp_body(g, a, true, one, video);
    g.log.full(a.uuid, Level::Notice, "switch_ivr_bridge.c:760", "Channel [", a.name, "] has been answered");
    callstate(g, a, "switch_channel.c:3912", "ACTIVE");
    change(g, b, "switch_ivr_bridge.c:1791", "CS_CONSUME_MEDIA", "CS_EXCHANGE_MEDIA");
    running(g, b, "CS_EXCHANGE_MEDIA");
    state(g, b, "switch_core_state_machine.c:650", "EXCHANGE_MEDIA");
    endpoint(g, b, "EXCHANGE_MEDIA");
    co_await g.sleep_ms(c, 100, 600);
    g.log.full(a.uuid, Level::Debug, "switch_rtp.c:7698", "Correct audio ip/port confirmed.");
    g.log.full(b.uuid, Level::Debug, "switch_rtp.c:7698", "Correct audio ip/port confirmed.");
    // The SSRC keeps the top 31 bits of one draw; the base sequence is 0..65535.
    g.log.full(b.uuid, Level::Debug, "switch_rtp.c:1934", "rtcp_stats_init: audio ssrc[",
               g.rng.next() >> 33, "] base_seq[", g.rng.below(65536), "]");
}

// The conversation: time passes, now and then a digit is pressed.
Task talk(Generator& g, Call& c, Leg& x) {
    // One to three spells of 3 to 70 s; after each, a key is pressed with 30% chance.
    const int parts = 1 + static_cast<int>(g.rng.below(3));
    for (int i = 0; i < parts; ++i) {
        co_await g.sleep_ms(c, 3000, 70000);
        // The index picks one of the 12 keypad characters in the literal.
        if (g.rng.chance(0.3)) dtmf(g, x, "0123456789*#"[g.rng.below(12)]);
    }
}

// The B leg hangs up first (or the A leg), then the other follows.
void hangup_bridged(Generator& g, Call& c, Leg& a, Leg& b, string_view cause) {
    // A coin toss picks which side hangs up. The first side gets the SIP hang-up line, the second
    // the bridge-ending lines, and they are torn down in that order.
    Leg& first = g.rng.chance(0.5) ? a : b;
    Leg& second = &first == &a ? b : a;
    hangup_line(g, first, "sofia.c:1097", &first == &a ? "CS_EXECUTE" : "CS_EXCHANGE_MEDIA", cause);
    g.log.full(second.uuid, Level::Debug, "switch_ivr_bridge.c:819", second.name,
               " ending bridge by request from write function");
    hangup_line(g, second, "switch_ivr_bridge.c:1023", &second == &a ? "CS_EXECUTE" : "CS_EXCHANGE_MEDIA",
                cause);
    teardown(g, first, cause, "Sending BYE to");
    teardown(g, second, cause, "Sending BYE to");
    // Records the call's final cause.
    c.cause = string(cause);
}

// Voicemail through a loopback pair after the callee did not take the call.
Task voicemail(Generator& g, Call& c, Leg& a, const string& ext) {
    // The A leg bridges into a loopback pair. The a side is created under its full dial string and
    // then renamed, and the b side runs voicemail.
    exec(g, a, 0, "bridge", "loopback/app=voicemail:default ", kDomain, ' ', ext);
    // The "-a" suffix makes the name the Rename line starts from.
    const string first = "loopback/app=voicemail:default " + string(kDomain) + ' ' + ext + "-a";
    Leg& la = new_leg(g, c, "loopback-a", first, "127.0.0.1");
    la.sofia = false;
    new_channel(g, la);
    g.log.full(la.uuid, Level::Debug, "mod_loopback.c:1191", "setting loopback_from_uuid to ", a.uuid);
    // The new name replaces the dial string for every later line of this leg.
    la.name = "loopback/voicemail-a";
    g.log.full(la.uuid, Level::Notice, "switch_channel.c:1140", "Rename Channel ", first, "->", la.name,
               " [", la.uuid, "]");
    change(g, la, "mod_loopback.c:1262", "CS_NEW", "CS_INIT");
    Leg& lb = new_leg(g, c, "loopback-b", "loopback/voicemail-b", "127.0.0.1");
    lb.sofia = false;
    new_channel(g, lb);
    change(g, lb, "mod_loopback.c:288", "CS_NEW", "CS_INIT");
    g.log.full(lb.uuid, Level::Debug, "mod_loopback.c:356", "setting other_loopback_from_uuid on b leg to ",
               a.uuid);
    change(g, la, "mod_loopback.c:380", "CS_INIT", "CS_ROUTING");
    change(g, lb, "mod_loopback.c:380", "CS_INIT", "CS_ROUTING");
    callstate(g, lb, "switch_channel.c:2399", "RINGING");
    change(g, lb, "mod_loopback.c:431", "CS_ROUTING", "CS_EXECUTE");
    exec(g, lb, 0, "voicemail", "default ", kDomain, ' ', ext);
    g.log.full(lb.uuid, Level::Notice, "mod_loopback.c:755", "Channel [", lb.name, "] has been answered");
    callstate(g, lb, "switch_channel.c:3912", "ACTIVE");
    g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:3913",
               "Originate Resulted in Success: [", la.name, "] Peer UUID: ", la.uuid);
    g.log.full(a.uuid, Level::Notice, "switch_ivr_bridge.c:760", "Channel [", a.name, "] has been answered");
    callstate(g, a, "switch_channel.c:3912", "ACTIVE");
    // After a short answer delay the greeting plays, then recording runs for 4 to 40 s until the
    // caller hangs up.
    co_await g.sleep_ms(c, 200, 800);
    g.log.full(lb.uuid, Level::Debug, "switch_ivr_play_say.c:1942", "Codec Activated L16@8000hz 1 channels 20ms");
    g.log.full(lb.uuid, Level::Debug, "switch_ivr_play_say.c:1498",
               "done playing file /var/lib/freeswitch/storage/voicemail/default/", kDomain, "/", ext, "/greeting_1.wav");
    g.log.full(lb.uuid, Level::Info, "mod_voicemail.c:2003", "Recording to /var/lib/freeswitch/storage/voicemail/default/", kDomain, "/", ext, "/msg_", lb.uuid, ".wav");
    co_await g.sleep_ms(c, 4000, 40000);
    hangup_line(g, a, "sofia.c:1097", "CS_EXECUTE", "NORMAL_CLEARING");
    hangup_line(g, la, "switch_ivr_bridge.c:1023", "CS_EXCHANGE_MEDIA", "NORMAL_CLEARING");
    hangup_line(g, lb, "mod_loopback.c:1021", "CS_EXECUTE", "NORMAL_CLEARING");
    g.log.full(lb.uuid, Level::Info, "mod_voicemail.c:2242", "Message saved for ", ext, "@", kDomain);
    teardown(g, a, "NORMAL_CLEARING", "Sending BYE to");
    teardown(g, la, "NORMAL_CLEARING", "");
    teardown(g, lb, "NORMAL_CLEARING", "");
    c.cause = "NORMAL_CLEARING";
}

// The A leg's bridge to an extension (or the carrier), and everything until the call is over.
Task bridge_and_finish(Generator& g, Call& c, Leg& a, const string& dest, bool pstn, bool video,
                       std::span<const Codec* const> offer) {
    // The four sets repeat the actions that bridge_actions listed in the dialplan trace, now as
    // executed.
    exec_set(g, a, "ringback", "%(2000,4000,440,480)");
    exec_set(g, a, "call_timeout", "30");
    exec_set(g, a, "hangup_after_bridge", "true");
    exec_set(g, a, "continue_on_fail", "true");
    // A call marked for a cut record gets either the long variable set or the long info dump, each
    // with 50% chance, never both.
    const bool long_set = c.cut_fault && g.rng.chance(0.5);
    const bool long_dump = c.cut_fault && !long_set;
    if (long_set) {
        // A header value too long for mod_logfile's buffer: both lines lose their end.
        const string blob = routing_blob(g);
        exec_set(g, a, "sip_h_X-Routing-Data", blob);
        exec_export(g, a, "sip_h_X-Tenant", "acme");
    }
    Leg* b = nullptr;
    const int style = static_cast<int>(g.rng.below(3));
    // A UUID is drawn for every bridge, whatever the style. Style 0 announces it in the bridge
    // string and gives it to the B leg.
    Uuid pre_uuid{};
    g.new_uuid(pre_uuid);
    if (pstn) {
        if (style == 0) {
            exec(g, a, 0, "bridge", "{origination_uuid=", pre_uuid, "}sofia/gateway/", kGateway, "/", dest);
        } else {
            exec(g, a, 0, "bridge", "sofia/gateway/", kGateway, "/", dest);
        }
        // PSTN calls always bridge through the gateway; the style only decides whether
        // origination_uuid appears.
        b = &new_leg(g, c, "b", "sofia/external/" + dest, string(kCarrierIp));
    } else if (style == 0) {
        exec(g, a, 0, "bridge", "{origination_uuid=", pre_uuid, "}user/", dest, "@", kDomain);
        b = &new_leg(g, c, "b", "sofia/internal/" + dest + "@" + phone_ip(g) + ":5060", phone_ip(g));
    } else if (style == 1) {
        exec(g, a, 0, "bridge", "sofia/internal/", dest, "@", kDomain);
        b = &new_leg(g, c, "b", "sofia/internal/" + dest + "@" + string(kDomain), phone_ip(g));
    } else {
        exec(g, a, 0, "bridge", "user/", dest, "@", kDomain);
        b = &new_leg(g, c, "b", "sofia/internal/" + dest + "@" + phone_ip(g) + ":5060", phone_ip(g));
    }
    // The new leg has already drawn its own UUID; style 0 replaces it with the one announced in
    // the bridge string.
    if (style == 0) b->uuid = pre_uuid;
    const Outcome outcome = pick_outcome(g);
    co_await originate(g, c, a, *b, outcome, video);
    // After a cancel, originate has already torn down both legs, so only the cause is left to
    // record.
    if (outcome == Outcome::Cancel) {
        c.cause = "ORIGINATOR_CANCEL";
        co_return;
    }
    if (outcome != Outcome::Answer) {
        // 70% of failed extension calls go to voicemail. PSTN failures, and the rest, hang up the
        // A leg with the failure's cause.
        if (!pstn && g.rng.chance(0.7)) {
            co_await voicemail(g, c, a, dest);
            co_return;
        }
        const char* cause = cause_of(outcome);
        exec(g, a, 0, "hangup", cause);
        g.log.full(a.uuid, Level::Notice, "switch_channel.c:3993", "Hangup ", a.name, " [CS_EXECUTE] [",
                   cause, "]");
        teardown(g, a, cause, "Responding to INVITE with: 480");
        c.cause = cause;
        co_return;
    }
    // A long dump forces the info dump, prefixed and overflowing. Otherwise 15% of answered calls
    // dump, 80% of those with prefixes. The || short-circuits, so a long dump skips both chance
    // draws.
    if (long_dump || g.rng.chance(0.15))
        channel_data(g, c, a, b, offer, 0, long_dump || !g.rng.chance(0.2), long_dump);
    co_await talk(g, c, a);
    // Sometimes the callee hands the caller over to a colleague (attended transfer).
    if (!pstn && g.rng.chance(0.12)) {
        // Only extension calls can be transferred this way, with 12% chance: the callee presses
        // '*' and att_xfer runs at depth 1.
        dtmf(g, *b, '*');
        const string third = std::to_string(1000 + g.rng.below(20));
        Uuid cu{};
        g.new_uuid(cu);
        const bool with_uuid = g.rng.chance(0.5);
        if (with_uuid)
            exec(g, *b, 1, "att_xfer", "{origination_uuid=", cu, "}user/", third, "@", kDomain);
        else
            exec(g, *b, 1, "att_xfer", "user/", third, "@", kDomain);
        Leg& x = new_leg(g, c, "transfer", "sofia/internal/" + third + "@" + phone_ip(g) + ":5060", phone_ip(g));
        if (with_uuid) x.uuid = cu;
        // The callee's leg acts as the A side toward the third extension, which always answers.
        co_await originate(g, c, *b, x, Outcome::Answer, false);
        co_await g.sleep_ms(c, 2000, 15000);
        hangup_line(g, *b, "sofia.c:1097", "CS_EXCHANGE_MEDIA", "NORMAL_CLEARING");
        teardown(g, *b, "NORMAL_CLEARING", "Sending BYE to");
        g.log.full(x.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", x.name, " to XML[", c.caller,
                   "@default]");
        co_await talk(g, c, a);
        hangup_bridged(g, c, a, x, "NORMAL_CLEARING");
        co_return;
    }
    hangup_bridged(g, c, a, *b, "NORMAL_CLEARING");
}

// ---------------------------------------------------------------- scenarios

std::vector<Action> bridge_actions(string_view dest, bool pstn) {
    // The dialplan's listed actions for a bridge. The gateway form keeps the regex capture $1, and
    // the extension form keeps ${domain_name} unexpanded.
    std::vector<Action> v = {
        {"set", "ringback=${us-ring}", ""},
        {"set", "call_timeout=30", ""},
        {"set", "hangup_after_bridge=true", ""},
        {"set", "continue_on_fail=true", ""},
    };
    if (pstn)
        v.push_back({"bridge", "sofia/gateway/" + string(kGateway) + "/$1", ""});
    else
        v.push_back({"bridge", "user/" + string(dest) + "@${domain_name}", ""});
    return v;
}

std::span<const Codec* const> phone_offer(Generator& g) {
    // The arrays are static so the returned span stays valid after the function returns.
    static constexpr std::array<const Codec*, 4> kYealink = {&kG722, &kPcmu, &kPcma, &kG729};
    static constexpr std::array<const Codec*, 3> kPolycom = {&kPcmu, &kPcma, &kG722};
    static constexpr std::array<const Codec*, 4> kSoft = {&kOpus, &kG722, &kPcmu, &kPcma};
    switch (g.rng.below(3)) {
        case 0: return kYealink;
        case 1: return kPolycom;
        default: return kSoft;
    }
}

Leg& phone_leg(Generator& g, Call& c) {
    // Sets the caller to a random extension before the leg's name and address are built from it.
    c.caller = extension(g);
    const string ip = phone_ip(g);
    return new_leg(g, c, "a", "sofia/internal/" + c.caller + "@" + ip + ":5060", ip);
}

// An extension calls another extension or the outside world.
Task internal_call(Generator& g, Call& c, bool pstn, bool video) {
    // Covers an extension calling another extension with audio or video, or calling out to the
    // PSTN.
    c.kind = pstn ? "outbound" : (video ? "video" : "local");
    Leg& a = phone_leg(g, c);
    // The callee is redrawn until it differs from the caller. A PSTN number can never equal an
    // extension, so that loop runs once.
    do c.callee = pstn ? e164(g) : extension(g);
    while (c.callee == c.caller);
    c.context = "default";
    const auto offer = phone_offer(g);
    co_await inbound_leg(g, c, a, offer, video);
    // 40% of these calls also trace the SDP condition in the global extension.
    route_default(g, c, a, c.caller, c.callee, bridge_actions(c.callee, pstn), g.rng.chance(0.4));
    // The outbound caller ID keeps the last two digits of the extension. Example: 1005 gives
    // +1555010005.
    if (pstn) exec_set(g, a, "effective_caller_id_number", "+15550100" + c.caller.substr(2));
    co_await bridge_and_finish(g, c, a, c.callee, pstn, video, offer);
}

// A call from the carrier to a DID, routed through the public context to an extension.
Task inbound_call(Generator& g, Call& c) {
    c.kind = "inbound";
    c.caller = e164(g);
    // The DID is +1555010 followed by 1000..9999: 12 characters, matching the public_did pattern.
    c.callee = "+1555010" + std::to_string(1000 + g.rng.below(9000));
    c.context = "public";
    Leg& a = new_leg(g, c, "a", "sofia/external/" + c.caller + "@" + string(kCarrierIp), string(kCarrierIp));
    static constexpr std::array<const Codec*, 2> kCarrier = {&kPcmu, &kPcma};
    co_await inbound_leg(g, c, a, kCarrier, false);
    const string target = extension(g);
    route_public(g, c, a, c.caller, c.callee, target);
    // After the public context has transferred the call, the target extension is routed through
    // default.
    route_default(g, c, a, c.caller, target, bridge_actions(target, false), false);
    co_await bridge_and_finish(g, c, a, target, false, false, kCarrier);
}

// The IVR: answered by the switch, digits pressed, then handed to an extension or dropped.
Task ivr_call(Generator& g, Call& c) {
    // The switch answers and runs the menu itself, with no B leg until the transfer.
    c.kind = "ivr";
    Leg& a = phone_leg(g, c);
    c.callee = "5000";
    c.context = "default";
    const auto offer = phone_offer(g);
    co_await inbound_leg(g, c, a, offer, false);
    route_default(g, c, a, c.caller, c.callee,
                  {{"answer", "", ""}, {"sleep", "2000", ""}, {"ivr", "demo_ivr", ""}}, false);
    answer_app(g, a, offer, false);
    exec(g, a, 0, "sleep", "2000");
    co_await g.sleep_ms(c, 2000, 2100);
    exec(g, a, 0, "ivr", "demo_ivr");
    playback(g, a, "ivr/ivr-welcome_to_freeswitch.wav", 1);
    co_await g.sleep_ms(c, 3000, 9000);
    // The menu key is 1 to 5 and is sent to extension 100 followed by that digit, so 1001 to 1005.
    const char digit = "12345"[g.rng.below(5)];
    dtmf(g, a, digit);
    // 30% of callers hang up after the key press instead of being transferred.
    if (g.rng.chance(0.3)) {
        co_await g.sleep_ms(c, 2000, 20000);
        hangup_line(g, a, "sofia.c:1097", "CS_EXECUTE", "NORMAL_CLEARING");
        teardown(g, a, "NORMAL_CLEARING", "Sending BYE to");
        c.cause = "NORMAL_CLEARING";
        co_return;
    }
    // digit - '0' turns the character into its number. Example: '3' gives target "1003".
    const string target = "100" + std::to_string(digit - '0');
    exec(g, a, 1, "transfer", target, " XML default");
    g.log.full(a.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", a.name, " to XML[", target, "@default]");
    change(g, a, "switch_ivr.c:2203", "CS_EXECUTE", "CS_ROUTING");
    route_default(g, c, a, c.caller, target, bridge_actions(target, false), false);
    co_await bridge_and_finish(g, c, a, target, false, false, offer);
}

// Music on hold through a loopback pair: the b side runs the dialplan again.
Task moh_call(Generator& g, Call& c) {
    // The A leg bridges into a loopback pair whose b side routes 9664 again and plays music until
    // the caller hangs up.
    c.kind = "loopback";
    Leg& a = phone_leg(g, c);
    c.callee = "9664";
    c.context = "default";
    const auto offer = phone_offer(g);
    co_await inbound_leg(g, c, a, offer, false);
    route_default(g, c, a, c.caller, c.callee, {{"bridge", "loopback/9664", ""}}, false);
    exec(g, a, 0, "bridge", "loopback/9664");
    Leg& la = new_leg(g, c, "loopback-a", "loopback/9664-a", "127.0.0.1");
    la.sofia = false;
    Leg& lb = new_leg(g, c, "loopback-b", "loopback/9664-b", "127.0.0.1");
    lb.sofia = false;
    new_channel(g, la);
    g.log.full(la.uuid, Level::Debug, "mod_loopback.c:1191", "setting loopback_from_uuid to ", a.uuid);
    change(g, la, "mod_loopback.c:1262", "CS_NEW", "CS_INIT");
    new_channel(g, lb);
    change(g, lb, "mod_loopback.c:288", "CS_NEW", "CS_INIT");
    g.log.full(lb.uuid, Level::Debug, "mod_loopback.c:356", "setting other_loopback_from_uuid on b leg to ", a.uuid);
    change(g, lb, "mod_loopback.c:380", "CS_INIT", "CS_ROUTING");
    callstate(g, lb, "switch_channel.c:2399", "RINGING");
    // The second dialplan pass on the b side logs only the hold_music rule, not the full default
    // scan.
    processing(g, c, lb, c.caller, "9664", "default");
    dp(g, lb, "parsing [default->hold_music] continue=false");
    dp(g, lb, "Regex (PASS) [hold_music] destination_number(9664) =~ /^9664$/ break=on-false");
    dp(g, lb, "Action answer()");
    dp(g, lb, "Action playback(local_stream://moh)");
    routing_to_execute(g, lb);
    co_await g.sleep_ms(c, 20, 200);
    exec(g, lb, 0, "answer", "");
    g.log.full(lb.uuid, Level::Notice, "mod_loopback.c:755", "Channel [", lb.name, "] has been answered");
    callstate(g, lb, "switch_channel.c:3912", "ACTIVE");
    g.log.full(la.uuid, Level::Notice, "switch_ivr_originate.c:3209", "Channel [", la.name, "] has been answered");
    g.log.full(a.uuid, Level::Debug, "switch_ivr_originate.c:3913", "Originate Resulted in Success: [", la.name,
               "] Peer UUID: ", la.uuid);
    // The A leg is answered only after the loopback b side has answered.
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
    // 30% of conference callers come from the carrier with its two-codec offer; the rest are
    // phones.
    c.kind = "conference";
    const bool external = g.rng.chance(0.3);
    Leg* ap;
    static constexpr std::array<const Codec*, 2> kCarrier = {&kPcmu, &kPcma};
    std::span<const Codec* const> offer = kCarrier;
    if (external) {
        c.caller = e164(g);
        ap = &new_leg(g, c, "a", "sofia/external/" + c.caller + "@" + string(kCarrierIp), string(kCarrierIp));
    } else {
        ap = &phone_leg(g, c);
        offer = phone_offer(g);
    }
    Leg& a = *ap;
    // Rooms are 3000 to 3003, so concurrent callers share them.
    c.callee = "300" + std::to_string(g.rng.below(4));
    c.context = "default";
    c.conference = c.callee;
    co_await inbound_leg(g, c, a, offer, false);
    const bool inline_transfer = g.rng.chance(0.3);
    if (inline_transfer) {
        route_default(g, c, a, c.caller, c.callee,
                      {{"answer", "", ""}, {"transfer", "conference:$1@default inline", ""}}, false);
    } else {
        route_default(g, c, a, c.caller, c.callee,
                      {{"answer", "", ""}, {"conference", "$1@default", ""}}, false);
    }
    answer_app(g, a, offer, false);
    Generator::Room& room = g.room(c.conference);
    // The first caller into an empty room creates a new room UUID; later joiners keep it.
    if (room.members == 0) g.new_uuid(room.uuid);
    ++room.members;
    const int member_id = room.next_member_id++;
    if (inline_transfer) {
        exec(g, a, 0, "transfer", "conference:", c.conference, "@default inline");
        g.log.full(a.uuid, Level::Notice, "switch_ivr.c:2185", "Transfer ", a.name, " to inline[conference:",
                   c.conference, "@default@default]");
        change(g, a, "switch_ivr.c:2203", "CS_EXECUTE", "CS_ROUTING");
        running(g, a, "CS_ROUTING");
        routing_to_execute(g, a);
    }
    exec(g, a, 0, "conference", c.conference, "@default");
    g.log.full(a.uuid, Level::Debug, "conference_member.c:1283", "Channel ", a.name, " joining conference ",
               c.conference, " as member ", member_id);
    // Only a caller who finds the room empty hears the alone prompt.
    if (room.members == 1) {
        g.log.full(a.uuid, Level::Debug, "switch_ivr_play_say.c:1942", "Codec Activated L16@16000hz 1 channels 20ms");
        g.log.full(a.uuid, Level::Debug, "switch_ivr_play_say.c:1498", "done playing file conference/conf-alone.wav");
    }
    co_await talk(g, c, a);
    if (g.rng.chance(0.3)) {
        // The caller's in-call menu dumps the channel (bind_meta_app to info).
        dtmf(g, a, '*');
        channel_data(g, c, a, nullptr, offer, 1, true, false);
    }
    co_await talk(g, c, a);
    hangup_line(g, a, "sofia.c:1097", "CS_EXECUTE", "NORMAL_CLEARING");
    g.log.full(a.uuid, Level::Info, "conference_loop.c:1530", "Channel leaving conference, cause: NORMAL_CLEARING");
    // The member count falls before teardown, so the next caller into an empty room gets a fresh
    // UUID.
    --room.members;
    teardown(g, a, "NORMAL_CLEARING", "Sending BYE to");
    c.cause = "NORMAL_CLEARING";
}

}  // namespace

// Two draws happen before the scenario is chosen: the caller name (and its list) and whether the
// call gets a cut record. Out of 100: 28 local, 4 video, 20 outbound, 18 inbound, 9 IVR, 14
// conference, 7 music on hold. Example: r = 50 gives an outbound call.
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

// ---------------------------------------------------------------- background chatter

namespace {

Task registrations(Generator& g, Call& job) {
    // Registration attempts come from addresses in the reserved documentation ranges.
    static constexpr std::array<string_view, 4> kScanners = {"203.0.113.45", "192.0.2.77",
                                                             "198.51.100.201", "203.0.113.9"};
    for (;;) {
        // An endless loop: one of four kinds of registration chatter every 4 to 40 s.
        co_await g.sleep_ms(job, 4000, 40000);
        switch (g.rng.below(4)) {
            case 0:
                // NAT binding and expiry changes for the gateway.
                g.log.sys(Level::Debug, "sofia.c:2115", "nua_i_outbound: unknown event 8: 102 NAT binding changed");
                g.log.sys(Level::Debug, "sofia_reg.c:2649", "Changing expire time to ", 540 + g.rng.below(60),
                          " by request of proxy sip:sip.", kGateway, ".example.com");
                break;
            case 1:
                g.log.sys(Level::Notice, "sofia_reg.c:463", "Registering ", kGateway);
                break;
            case 2: {
                const string_view ip = kScanners[g.rng.below(kScanners.size())];
                const int user = 100 + static_cast<int>(g.rng.below(900));
                g.log.sys(Level::Warning, "sofia_reg.c:1742", "SIP auth challenge (REGISTER) on sofia profile 'internal' for [",
                          user, "@", kDomain, "] from ip ", ip);
                g.log.sys(Level::Warning, "sofia_reg.c:3210", "Can't find user [", user, "@", kDomain, "] from ", ip);
                g.log.sys(Level::Warning, "sofia_reg.c:3211",
                          "You must define a domain called '", kDomain, "' in your directory and add a user with the id=\"",
                          user, "\" attribute");
                break;
            }
            default:
                g.log.sys(Level::Info, "mod_signalwire.c:1125", "Next SignalWire adoption check in ",
                          1 + g.rng.below(15), " minutes");
                break;
        }
    }
}

// Endless loop of one event socket command line every 5 to 60 s, from a random local port.
Task event_socket(Generator& g, Call& job) {
    static constexpr std::array<string_view, 4> kCommands = {
        "api show channels as json", "api sofia status profile internal reg", "api status",
        "api show calls count"};
    for (;;) {
        // The source port is 40000..59999, and the command comes from a fixed list.
        co_await g.sleep_ms(job, 5000, 60000);
        g.log.sys(Level::Debug, "mod_event_socket.c:1735", "Event Socket Command from 127.0.0.1:",
                  40000 + g.rng.below(20000), ": ", kCommands[g.rng.below(kCommands.size())]);
    }
}

// A database hiccup: a multi-line record whose continuation lines carry no prefix at all.
Task database(Generator& g, Call& job) {
    // Endless loop of one locked-database error every 30 to 400 s. The SQL follows as unprefixed
    // continuation lines ending in an empty line, and a critical or alert line may follow.
    for (;;) {
        co_await g.sleep_ms(job, 30000, 400000);
        g.log.sys(Level::Err, "switch_core_sqldb.c:1498", "[db=/var/lib/freeswitch/db/core.db] NATIVE SQL ERR [database is locked]");
        // Continuation lines of the SQL error record carry no prefix.
        g.log.plain("BEGIN EXCLUSIVE;");
        g.log.plain("delete from channels where hostname='fs1.example.com';");
        g.log.plain("");
        if (g.rng.chance(0.2))
            g.log.sys(Level::Crit, "switch_core_sqldb.c:1693", "ERROR [database is locked]");
        if (g.rng.chance(0.1))
            g.log.sys(Level::Alert, "switch_core.c:2891", "Session limit nearly reached: ", g.live_sessions(), " of 1000");
    }
}

}  // namespace

void write_startup(Generator& g) {
    static constexpr std::array<string_view, 6> kModules = {
        "mod_logfile", "mod_event_socket", "mod_sofia", "mod_loopback", "mod_conference", "mod_dptools"};
    for (string_view m : kModules) {
        g.log.sys(Level::Console, "switch_loadable_module.c:1772", "Successfully Loaded [", m, "]");
        // substr(4) drops the "mod_" prefix, so mod_sofia is added as endpoint 'sofia'.
        g.log.sys(Level::Notice, "switch_loadable_module.c:172", "Adding Endpoint '", m.substr(4), "'");
    }
    g.log.sys(Level::Info, "mod_sofia.c:6687", "Starting initial message thread.");
    g.log.sys(Level::Notice, "sofia_reg.c:3722", "Added gateway '", kGateway, "' to profile 'external'");
    // The banner is one record: a primary line with an empty message, then unprefixed lines.
    g.log.sys(Level::Info, "switch_core.c:2503", "");
    g.log.plain("FreeSWITCH Version 1.10.11-release~64bit (-release 64bit)");
    g.log.plain("");
    g.log.plain("FreeSWITCH Started");
    g.log.plain("Max Sessions [1000]");
    g.log.plain("Session Rate [30]");
    g.log.plain("SQL [Enabled]");
    g.log.sys(Level::Console, "switch_core.c:2511", "[This app Best viewed at 160x60 or more..]");
}

Task background_job(Generator& g, Call& job, int which) {
    // 0 runs the registrations, 1 the event socket commands, and any other value the database
    // errors.
    switch (which) {
        case 0: return registrations(g, job);
        case 1: return event_socket(g, job);
        default: return database(g, job);
    }
}

}  // namespace loggen
