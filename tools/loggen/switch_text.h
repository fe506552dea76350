// The building blocks of the simulated switch's log text, shared by the call flows: FreeSWITCH's
// wording, source positions and line order for channels, media, applications and the dialplan.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"

namespace loggen {

using std::string;
using std::string_view;

inline constexpr string_view kDomain = "10.0.0.10";  // the switch's own address and SIP domain
inline constexpr string_view kVersion = "1.10.11-release git 2ee7b5a 2023-12-22 16:14:10Z 64bit";
inline constexpr string_view kGateway = "carrier";
inline constexpr string_view kCarrierIp = "198.51.100.20";

// ---- numbers and names (channel.cpp)
std::string digits(Generator& g, int n);
std::string extension(Generator& g);  // 1000 to 1019
std::string e164(Generator& g);       // +1NXXNXXXXXX
std::string phone_ip(Generator& g);
std::string rfc2822(Micros t);
Leg& new_leg(Generator& g, Call& c, std::string role, std::string name, std::string remote_ip);

// ---- the channel state machine (channel.cpp)
void new_channel(Generator& g, Leg& l);
void running(Generator& g, Leg& l, string_view state);
void change(Generator& g, Leg& l, string_view src, string_view from, string_view to);
void state(Generator& g, Leg& l, string_view src, string_view st, bool sleeping = false);
void endpoint(Generator& g, Leg& l, string_view st);
void standard(Generator& g, Leg& l, string_view src, string_view st);
void callstate(Generator& g, Leg& l, string_view src, const char* to);
void entering(Generator& g, Leg& l, string_view st);
void init_to_routing(Generator& g, Leg& l);
void routing_to_execute(Generator& g, Leg& l);
void hangup_line(Generator& g, Leg& l, string_view src, string_view st, string_view cause);
// From the hangup to CS_DESTROY; goodbye is the SIP farewell line ("Sending BYE to") or empty.
void teardown(Generator& g, Leg& l, string_view cause, string_view goodbye);

// ---- media (media.cpp)
struct Codec {
    string_view name;
    int pt;
    int rate;
    int bitrate;
};
inline constexpr Codec kOpus{"opus", 116, 48000, 0};
inline constexpr Codec kG722{"G722", 9, 8000, 64000};
inline constexpr Codec kPcmu{"PCMU", 0, 8000, 64000};
inline constexpr Codec kPcma{"PCMA", 8, 8000, 64000};
inline constexpr Codec kG729{"G729", 18, 8000, 8000};
inline constexpr std::array<const Codec*, 4> kLocalPrefs = {&kOpus, &kG722, &kPcmu, &kPcma};

std::string token(const Codec& c);  // G722:9:8000:20:64000:1
void sdp_body(Generator& g, Leg& l, bool ours, std::span<const Codec* const> codecs, bool video);
void remote_sdp(Generator& g, Leg& l, std::span<const Codec* const> codecs, bool video);
// Writes the comparison run and returns the codec the offer and our preferences agree on.
const Codec& codec_compare(Generator& g, Leg& l, std::span<const Codec* const> offer);
void video_compare(Generator& g, Leg& l);
void media_up(Generator& g, Leg& l, const Codec& c, bool video);

// ---- applications (applications.cpp)
template <class... P>
void exec(Generator& g, const Leg& l, int depth, string_view app, const P&... args) {
    g.log.pre(l.uuid, "EXECUTE [depth=", depth, "] ", l.name, ' ', app, '(', args..., ')');
}
void exec_set(Generator& g, const Leg& l, string_view key, string_view value);
void exec_export(Generator& g, const Leg& l, string_view key, string_view value);
void dtmf(Generator& g, Leg& l, char digit);
// A SIP header value long enough to overflow mod_logfile's write buffer.
std::string routing_blob(Generator& g);
void answer_app(Generator& g, Leg& l, std::span<const Codec* const> offer, bool video);
void playback(Generator& g, Leg& l, string_view file, int depth = 0);
// The info application's CHANNEL_DATA dump, UUID-prefixed or (old builds, console captures)
// without prefixes; overflow adds a variable longer than the write buffer.
void channel_data(Generator& g, Call& c, Leg& l, const Leg* other,
                  std::span<const Codec* const> offer, int depth, bool prefixed, bool overflow);

// ---- the dialplan (dialplan.cpp)
struct Action {
    string app;
    string raw;  // the data as the dialplan XML has it
};

template <class... P>
void dp(Generator& g, Leg& l, const P&... parts) {
    g.log.pre(l.uuid, "Dialplan: ", l.name, ' ', parts...);
}
void processing(Generator& g, Call& c, Leg& l, string_view caller, string_view dest,
                string_view ctx);
// Routes a leg through the default context to the extension that takes dest.
void route_default(Generator& g, Call& c, Leg& l, string_view caller, string_view dest,
                   const std::vector<Action>& actions, bool with_sdp);
// Routes a carrier call through the public context and transfers it to target in default.
void route_public(Generator& g, Call& c, Leg& l, string_view caller, string_view did,
                  string_view target);

}  // namespace loggen
