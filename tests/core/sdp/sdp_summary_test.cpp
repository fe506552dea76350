/*
 * Tests the SDP summary. It turns SDP text, or a logged block of lines, into media entries that
 * hold codecs, telephone or comfort-noise events, and payload types with no name, each with packet
 * times, direction and fmtp. It then renders them as summary lines and codec names. Two helpers
 * wrap summarize_sdp. The tests go from static payload defaults and rtpmap overrides through
 * session-level inheritance, which profiles count as RTP, and exact error texts, to a huge format
 * list and every SDP body in a real log corpus.
 */
#include "core/sdp/sdp_summary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tessly::core {
namespace {

using Lines = std::vector<std::string>;

// The error text is dropped, but a pointer is still passed so that the error-reporting path runs.
std::optional<SdpSummary> summarize(std::string_view text) {
    std::string error;
    auto s = summarize_sdp(text, &error);
    return s;
}

std::vector<std::string> summary_lines(std::string_view text) {
    auto s = summarize_sdp(text);
    if (!s) return {"<none>"};
    return sdp_summary_lines(*s);
}

TEST(SdpSummary, StaticPayloadTypesWithoutRtpmap) {
    // Without rtpmap lines, the static table names 0, 3, 4, 5, 9, 10 and 18. Payload type 13
    // becomes a comfort-noise event. Types 2, 19 and 97 have no entry, so they are listed as
    // unnamed.
    auto s = summarize("v=0\nm=audio 4000 RTP/AVP 0 2 3 4 5 9 10 13 18 19 97");
    ASSERT_TRUE(s);
    const SdpMedia& m = s->media.at(0);
    std::vector<std::string> names;
    for (const auto& c : m.codecs) names.push_back(c.name);
    EXPECT_EQ(names, (Lines{"PCMU", "GSM", "G723", "DVI4", "G722", "L16", "G729"}));
    ASSERT_EQ(m.events.size(), 1u);
    EXPECT_EQ(m.events[0].kind, SdpEventKind::ComfortNoise);
    EXPECT_EQ(m.events[0].payload_type, 13);
    EXPECT_FALSE(m.events[0].from_rtpmap);
    EXPECT_EQ(m.unnamed, (std::vector<std::uint8_t>{2, 19, 97}));
    EXPECT_EQ(m.codecs[5].channels, 2);  // pt 10 is L16/44100/2
    EXPECT_FALSE(m.codecs[0].from_rtpmap);
    // The summary line order is codecs, then events prefixed by their payload type, then unnamed
    // types as "ptN?".
    EXPECT_EQ(sdp_summary_lines(*s).at(0),
              "PCMU/8000, GSM/8000, G723/8000, DVI4/8000, G722/8000, L16/44100/2, G729/8000, "
              "13 CN/8000, pt2?, pt19?, pt97?");
}

TEST(SdpSummary, RtpmapNamesFormatsAndTheCodecTableFillsDefaults) {
    // Six payload types become codecs: 0, 8, 111, 97, 99 and 9. Types 101 and 13 are events, and
    // 98 is unnamed because it has no rtpmap and no static entry.
    auto s = summarize(
        "v=0\n"
        "m=audio 4000 RTP/AVP 0 8 111 101 13 98 97 99 9\n"
        "a=rtpmap:111 opus/48000/2\n"
        "a=fmtp:111 useinbandfec=1; minptime=10\n"
        "a=rtpmap:101 telephone-event/8000\n"
        "a=fmtp:101 0-16\n"
        "a=rtpmap:97 speex/16000\n"
        "a=rtpmap:99 G7221/16000\n"
        "a=fmtp:99 bitrate=24000\n"
        "a=rtpmap:9 G722/8000\n"
        "a=maxptime:40\n");
    ASSERT_TRUE(s);
    const SdpMedia& m = s->media.at(0);
    ASSERT_EQ(m.codecs.size(), 6u);
    const SdpCodec& opus = m.codecs[2];
    EXPECT_EQ(opus.name, "opus");
    EXPECT_EQ(opus.clock_rate, 48000u);
    EXPECT_EQ(opus.channels, 2);
    // With no a=ptime, opus still gets 20. Its maxptime comes from the media-level a=maxptime:40,
    // and it has no bitrate because its fmtp gives none.
    EXPECT_EQ(opus.ptime, 20u);
    EXPECT_EQ(opus.maxptime, 40u);
    EXPECT_FALSE(opus.bitrate);
    EXPECT_EQ(opus.fmtp, "useinbandfec=1; minptime=10");
    EXPECT_TRUE(opus.from_rtpmap);
    // PCMU's 64000 comes from the codec table. G7221's bitrate is read from "bitrate=24000" in its
    // fmtp. The rtpmap "speex" comes out as "SPEEX", while opus keeps its spelling.
    EXPECT_EQ(m.codecs[0].bitrate, 64000u);
    EXPECT_EQ(m.codecs[3].name, "SPEEX");
    EXPECT_EQ(m.codecs[4].name, "G7221");
    EXPECT_EQ(m.codecs[4].bitrate, 24000u);
    EXPECT_TRUE(m.codecs[5].from_rtpmap);
    EXPECT_EQ(sdp_codec_names(*s),
              (std::vector<std::string_view>{"PCMU", "PCMA", "opus", "SPEEX", "G7221", "G722"}));
    EXPECT_EQ(sdp_summary_lines(*s).at(0),
              "PCMU/8000, PCMA/8000, opus/48000/2, SPEEX/16000, G7221/16000, G722/8000, "
              "101 telephone-event/8000 0-16, 13 CN/8000, pt98?");
}

TEST(SdpSummary, PacketTimes) {
    // Rows in order: a default of 20; the media's own values; session values inherited; a media
    // ptime overriding the session ptime without inheriting maxptime; an unreadable ptime falling
    // back to 20; the iLBC mode setting the ptime even over a=ptime; iLBC with no mode giving 30;
    // and G723 (pt 4) giving 30.
    struct {
        const char* sdp;
        std::optional<std::uint32_t> ptime;
        std::optional<std::uint32_t> maxptime;
    } cases[] = {
        {"m=audio 1 RTP/AVP 0", 20, std::nullopt},
        {"m=audio 1 RTP/AVP 0\na=ptime:30\na=maxptime:60", 30, 60},
        // session-level values stand for media without their own
        {"a=ptime:40\na=maxptime:80\nm=audio 1 RTP/AVP 0", 40, 80},
        {"a=ptime:40\nm=audio 1 RTP/AVP 0\na=ptime:10", 10, std::nullopt},
        {"m=audio 1 RTP/AVP 0\na=ptime:abc", 20, std::nullopt},
        {"m=audio 1 RTP/AVP 97\na=rtpmap:97 iLBC/8000\na=fmtp:97 mode=20", 20, std::nullopt},
        {"m=audio 1 RTP/AVP 97\na=rtpmap:97 iLBC/8000\na=fmtp:97 mode=30\na=ptime:20", 30,
         std::nullopt},
        {"m=audio 1 RTP/AVP 97\na=rtpmap:97 iLBC/8000", 30, std::nullopt},
        {"m=audio 1 RTP/AVP 4", 30, std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = summarize(c.sdp);
        ASSERT_TRUE(s) << c.sdp;
        const SdpCodec& codec = s->media.at(0).codecs.at(0);
        EXPECT_EQ(codec.ptime, c.ptime) << c.sdp;
        EXPECT_EQ(codec.maxptime, c.maxptime) << c.sdp;
    }
}

TEST(SdpSummary, Direction) {
    // A session-level direction applies until the media line sets its own, and each codec carries
    // its media's direction.
    struct {
        const char* sdp;
        MediaDirection direction;
    } cases[] = {
        {"m=audio 1 RTP/AVP 0", MediaDirection::SendRecv},
        {"a=sendonly\nm=audio 1 RTP/AVP 0", MediaDirection::SendOnly},
        {"a=sendonly\nm=audio 1 RTP/AVP 0\na=inactive", MediaDirection::Inactive},
        {"m=audio 1 RTP/AVP 0\na=recvonly", MediaDirection::RecvOnly},
    };
    for (const auto& c : cases) {
        auto s = summarize(c.sdp);
        ASSERT_TRUE(s) << c.sdp;
        EXPECT_EQ(s->media.at(0).direction, c.direction) << c.sdp;
        EXPECT_EQ(s->media.at(0).codecs.at(0).direction, c.direction) << c.sdp;
    }
    EXPECT_EQ(media_direction_name(MediaDirection::RecvOnly), "recvonly");
}

TEST(SdpSummary, RtpProfilesOnlyReadPayloadTypes) {
    // The profile match ignores case and allows a bare "RTP" and a "UDP/TLS/" prefix. TCP/RTP/AVP
    // and RTP/AVPX are not RTP.
    struct {
        const char* protocol;
        bool rtp;
    } cases[] = {
        {"RTP/AVP", true},          {"rtp/avp", true},
        {"RTP/SAVPF", true},        {"RTP", true},
        {"RTP/AVPF", true},         {"RTP/SAVP", true},
        {"UDP/TLS/RTP/SAVP", true}, {"udp/tls/rtp/savpf", true},
        {"udptl", false},           {"TCP/RTP/AVP", false},
        {"RTP/AVPX", false},
    };
    for (const auto& c : cases) {
        auto s = summarize(std::string("m=audio 1 ") + c.protocol + " 0 x");
        // A non-numeric format refuses an RTP media line; others ignore it.
        EXPECT_EQ(!s, c.rtp) << c.protocol;
        auto t = summarize(std::string("m=audio 1 ") + c.protocol + " 0");
        ASSERT_TRUE(t);
        // On a non-RTP line the formats are not read as payload types, so it has no codecs.
        EXPECT_EQ(t->media.at(0).codecs.size(), c.rtp ? 1u : 0u) << c.protocol;
    }
}

TEST(SdpSummary, SummaryLines) {
    // Rows: port 0 reads as held; any image media is T.38, even with an RTP profile; media that is
    // not audio, video or image is skipped; audio with only events is also reported as skipped;
    // text media adds nothing; several media merge into one line, with all codecs before the
    // events.
    struct {
        const char* sdp;
        Lines lines;
    } cases[] = {
        {"m=video 0 RTP/AVP 31", {"held m=video port 0"}},
        {"m=audio 1 RTP/AVP 0\nm=video 0 RTP/AVP 31", {"PCMU/8000", "held m=video port 0"}},
        {"m=image 5000 udptl t38", {"T.38"}},
        {"m=IMAGE 5000 RTP/AVP 0", {"T.38"}},
        {"m=image 0 udptl t38", {"held m=image port 0"}},
        {"m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
         {"skipped m=application/UDP/DTLS/SCTP"}},
        {"m=audio 1 RTP/AVP 101\na=rtpmap:101 telephone-event/8000",
         {"101 telephone-event/8000", "skipped m=audio/RTP/AVP"}},
        {"m=audio 1 RTP/AVP 96", {"pt96?"}},
        {"m=text 1 RTP/AVP 0", {}},
        {"m=audio 1 RTP/AVP 0\nm=video 2 RTP/AVP 96 31\na=rtpmap:96 VP8/90000\n"
         "m=audio 3 RTP/AVP 101 8\na=rtpmap:101 telephone-event/48000\na=fmtp:101 0-15",
         {"PCMU/8000, VP8/90000, H261/90000, PCMA/8000, 101 telephone-event/48000 0-15"}},
        {"v=0\ns=-", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(summary_lines(c.sdp), c.lines) << c.sdp;
    // T.38 contributes no codec names.
    auto t38 = summarize("m=image 5000 udptl t38");
    EXPECT_TRUE(sdp_codec_names(*t38).empty());
}

TEST(SdpSummary, BadInputGivesNoSummary) {
    // The byte count is the length of the offending attribute value or format, e.g. "0 PCMU" is 6
    // bytes. Payload type 256 fails as non-numeric because it does not fit in a byte.
    struct {
        const char* sdp;
        const char* error;
    } cases[] = {
        {"", "empty SDP"},
        {" \n\t\r\n ", "empty SDP"},
        {"v=0\nhello", "failed to parse SDP: SDP parse failure: line 2: expected <type>=<value>"},
        {"m=audio 1 RTP/AVP 0 abc", "non-numeric payload type in m= format list (3 bytes)"},
        {"m=audio 1 RTP/AVP 256", "non-numeric payload type in m= format list (3 bytes)"},
        {"m=audio 1 RTP/AVP 0\na=rtpmap:0 PCMU", "malformed a=rtpmap (6 bytes)"},
        {"m=audio 1 RTP/AVP 0\na=rtpmap:x PCMU/8000", "malformed a=rtpmap (11 bytes)"},
        {"m=audio 1 RTP/AVP 0\na=rtpmap:0 PCMU/fast", "malformed a=rtpmap (11 bytes)"},
        {"m=audio 1 RTP/AVP 0\na=rtpmap:0 /8000", "malformed a=rtpmap (7 bytes)"},
        {"m=audio 1 RTP/AVP 0\na=rtpmap:0 PCMU/8000/x", "malformed a=rtpmap (13 bytes)"},
        {"m=audio 1 RTP/AVP 0\na=rtpmap", "malformed a=rtpmap (0 bytes)"},
        {"m=audio 1 RTP/AVP 0\na=fmtp:x 0-16", "malformed a=fmtp (6 bytes)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(summarize_sdp(c.sdp, &error)) << c.sdp;
        EXPECT_EQ(error, c.error) << c.sdp;
    }
    // Attributes of media lines that are not RTP are not read.
    EXPECT_TRUE(summarize("m=image 1 udptl t38\na=rtpmap:bad"));
    // A fmtp line without parameters is no fmtp text.
    auto s = summarize("m=audio 1 RTP/AVP 101\na=rtpmap:101 telephone-event/8000\na=fmtp:101");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->media.at(0).events.at(0).fmtp);
}

TEST(SdpSummary, HugeFormatListIsReadOnce) {
    // There are 200000 formats cycling through 0 to 127, and 96 to 127 are given names. A total of
    // 200000 across the three lists shows that each occurrence, duplicates included, lands in
    // exactly one list.
    std::string sdp = "m=audio 1 RTP/AVP";
    for (int i = 0; i < 200000; ++i) sdp += " " + std::to_string(i % 128);
    for (int i = 96; i < 128; ++i)
        sdp += "\na=rtpmap:" + std::to_string(i) + " X" + std::to_string(i) + "/8000";
    auto s = summarize(sdp);
    ASSERT_TRUE(s);
    const SdpMedia& m = s->media.at(0);
    EXPECT_EQ(m.codecs.size() + m.events.size() + m.unnamed.size(), 200000u);
}

TEST(SdpSummary, BlockLinesAreJoined) {
    // Empty and whitespace-only lines are dropped before joining. A block with nothing else, or an
    // empty block, gives no summary.
    SdpBlock block{SdpDirection::Local, {"", "v=0", "m=audio 1 RTP/AVP 0", "a=sendonly", "  "}};
    auto s = parse_sdp_block(block);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->media.at(0).direction, MediaDirection::SendOnly);
    EXPECT_FALSE(parse_sdp_block(SdpBlock{SdpDirection::Remote, {" ", "", "\t"}}));
    EXPECT_FALSE(parse_sdp_block(SdpBlock{}));
}

// Every SDP body FreeSWITCH logged in the real logs summarises.
TEST(SdpSummary, RealBodiesSummarise) {
    // The corpus file name carries the FreeSWITCH version the log came from. If the file is
    // absent, the test skips rather than fails.
    std::ifstream in(std::string(TESSLY_CORPUS) + "/01-fs-kam-pbx-calls-1.10.12.log");
    if (!in) GTEST_SKIP() << "corpus file missing";
    std::vector<std::vector<std::string> > bodies;
    std::string line, uuid;
    bool open = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A body line is the 36-character uuid of the body's first line, then a space, then the
        // SDP line.
        bool prefixed = line.size() > 37 && line[36] == ' ' && line.compare(0, 36, uuid) == 0;
        // Index 38 must be "=", so index 37 is the SDP type letter. Any other line closes the open
        // body.
        if (open && prefixed && line.size() > 38 && line[38] == '=') {
            bodies.back().push_back(line.substr(37));
            continue;
        }
        open = false;
        // The first line of a body is exactly 40 bytes: the 36-byte uuid, a space, and "v=0".
        if (line.size() == 40 && line.compare(37, 3, "v=0") == 0) {
            uuid = line.substr(0, 36);
            bodies.push_back({"v=0"});
            open = true;
        }
    }
    // Having more than 100 bodies shows the scan found the SDP bodies, and that the loop below is
    // not empty.
    ASSERT_GT(bodies.size(), 100u);
    for (const auto& body : bodies) {
        auto s = parse_sdp_lines(body);
        ASSERT_TRUE(s) << body.size();
        ASSERT_FALSE(s->media.empty());
        EXPECT_FALSE(sdp_summary_lines(*s).empty());
        EXPECT_FALSE(sdp_codec_names(*s).empty());
    }
}

}  // namespace
}  // namespace tessly::core
