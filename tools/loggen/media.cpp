// Media negotiation: SDP bodies, codec comparison runs and the RTP set-up.
#include "switch_text.h"

namespace loggen {

// Builds the "name:pt:rate:20:bitrate:1" key used in the compare lines. Packet time 20 ms and one
// channel are fixed. Example: a codec named PCMU with pt 0, rate 8000 and bitrate 64000 gives
// "PCMU:0:8000:20:64000:1".
std::string token(const Codec& c) {
    return std::string(c.name) + ':' + std::to_string(c.pt) + ':' + std::to_string(c.rate) +
           ":20:" + std::to_string(c.bitrate) + ":1";
}

// Writes an SDP body as UUID-prefixed continuation lines. With ours set, it uses the switch
// address and the leg's local port; otherwise it uses the remote address and port. The session id
// is drawn in 1709600000..1710499999, and our origin line shows it with the version one higher.
// The m=audio line lists each codec's payload type in the given order, followed by 101 for
// telephone events. Video adds a second media section two ports above the audio port.
void sdp_body(Generator& g, Leg& l, bool ours, std::span<const Codec* const> codecs, bool video) {
    const string_view ip = ours ? kDomain : string_view(l.remote_ip);
    const int port = ours ? l.local_port : l.remote_port;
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
    g.log.pre(l.uuid, "m=audio ", port, " RTP/AVP", pts, " 101");
    for (const Codec* c : codecs) {
        // Opus gets a stereo 48000 rtpmap and an fmtp line. Every other codec prints its own name
        // and rate from the table.
        if (c->name == "opus") {
            g.log.pre(l.uuid, "a=rtpmap:", c->pt, " opus/48000/2");
            g.log.pre(l.uuid, "a=fmtp:", c->pt, " useinbandfec=1; maxplaybackrate=48000");
        } else {
            g.log.pre(l.uuid, "a=rtpmap:", c->pt, ' ', c->name, '/', c->rate);
        }
        // This fmtp line writes payload 18 as a literal rather than taking it from c->pt.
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
    // The empty line closes the multi-line SDP record.
    g.log.pre(l.uuid, "");
}

void remote_sdp(Generator& g, Leg& l, std::span<const Codec* const> codecs, bool video) {
    g.log.full(l.uuid, Level::Debug, "sofia.c:7503", "Remote SDP:");
    sdp_body(g, l, false, codecs, video);
}

// The codec the remote offer and our preferences agree on; writes the comparison run.
const Codec& codec_compare(Generator& g, Leg& l, std::span<const Codec* const> offer) {
    // Every offered codec is compared with every local preference, one compare line per pair, plus
    // a match line for each equal name. The first offered codec that matches is kept, so the
    // remote's order decides. Example: an offer of PCMU, PCMA, G729 against opus, G722, PCMU, PCMA
    // logs 12 compare lines and 2 matches, and returns PCMU.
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
    // With no common name at all, PCMU is returned even though it was not offered.
    if (chosen == nullptr) chosen = &kPcmu;
    return *chosen;
}

// Fixed text: H264 and VP8 are logged as matches whatever the leg offered.
void video_compare(Generator& g, Leg& l) {
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5526",
               "Video Codec Compare [H264:102]/[VP8:96]");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5526",
               "Video Codec Compare [H264:102]/[H264:102]");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5588",
               "Video Codec Compare [H264:102] is saved as a match");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5526",
               "Video Codec Compare [VP8:96]/[VP8:96]");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5588",
               "Video Codec Compare [VP8:96] is saved as a match");
}

void media_up(Generator& g, Leg& l, const Codec& c, bool video) {
    // Samples per 20 ms frame are the clock rate divided by 50: 8000 gives 160 and 48000 gives
    // 960. The timer line then reports the same number as bytes per 20 ms.
    const int samples = c.rate / 50;
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5438",
               "Set telephone-event payload to 101@8000");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:3731", "Set Codec ", l.name, ' ', c.name,
               '/', c.rate, " 20 ms ", samples, " samples ", c.bitrate, " bits 1 channels");
    g.log.full(l.uuid, Level::Debug, "switch_core_codec.c:111", l.name,
               " Original read codec set to ", c.name, ':', c.pt);
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:5856", l.name,
               " Set 2833 dtmf send payload to 101 recv payload to 101");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8660", "AUDIO RTP [", l.name, "] ",
               kDomain, " port ", l.local_port, " -> ", l.remote_ip, " port ", l.remote_port,
               " codec: ", c.pt, " ms: 20");
    g.log.full(l.uuid, Level::Debug, "switch_rtp.c:4566", "Starting timer [soft] ", samples,
               " bytes per 20ms");
    // Video RTP uses the audio ports plus two on both sides. This matches the m=video port that
    // sdp_body writes.
    if (video) {
        g.log.full(l.uuid, Level::Debug, "switch_core_media.c:3731", "Set Codec ", l.name,
                   " H264/90000 0 ms 0 samples 0 bits 1 channels");
        g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8660", "VIDEO RTP [", l.name, "] ",
                   kDomain, " ", l.local_port + 2, " -> ", l.remote_ip, " port ", l.remote_port + 2,
                   " codec: 102 ms: 0");
    }
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8973", l.name,
               " Set 2833 dtmf send payload to 101");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:8980", l.name,
               " Set 2833 dtmf receive payload to 101");
    g.log.full(l.uuid, Level::Debug, "switch_core_media.c:9003", l.name,
               " Set rtp dtmf delay to 40");
}

}  // namespace loggen
