/*
 * Tests parse_session_description, the SDP line parser beneath the summary. It splits text into
 * session fields and media sections. On failure it reports the 1-based line number that failed and
 * a message. One test walks a full CRLF body; the other lists lines it must refuse and shows that
 * unknown types are skipped.
 */
#include "core/sdp/session_description.h"

#include <gtest/gtest.h>

namespace tessly::core {
namespace {

TEST(SessionDescription, SplitsSessionAndMediaSections) {
    // "16384/2" splits into a port and a port count, and the trailing space after the formats is
    // trimmed. The empty line is passed over, and "c=" and "a=" lines after an m= line belong to
    // that media section.
    auto result = parse_session_description(
        "v=0\r\n"
        "o=FreeSWITCH 1 2 IN IP4 10.0.0.1\r\n"
        "s=FreeSWITCH\r\n"
        "c=IN IP4 10.0.0.1\r\n"
        "t=0 0\r\n"
        "a=sendonly\r\n"
        "m=audio 16384/2 RTP/AVP 0 101 \r\n"
        "c=IN IP4 10.0.0.2\r\n"
        "a=rtpmap:101 telephone-event/8000\r\n"
        "a=ptime:20\r\n"
        "\r\n"
        "m=video 0 RTP/AVP 31\n");
    ASSERT_TRUE(result.description) << result.error.message;
    const SessionDescription& sdp = *result.description;
    EXPECT_EQ(sdp.origin, "FreeSWITCH 1 2 IN IP4 10.0.0.1");
    EXPECT_EQ(sdp.connection, "IN IP4 10.0.0.1");
    ASSERT_EQ(sdp.attributes.size(), 1u);
    EXPECT_EQ(sdp.attributes[0].name, "sendonly");
    // A flag attribute such as sendonly has a name but no value.
    EXPECT_FALSE(sdp.attributes[0].value);
    ASSERT_EQ(sdp.media.size(), 2u);
    const SdpMediaSection& audio = sdp.media[0];
    EXPECT_EQ(audio.media, "audio");
    EXPECT_EQ(audio.port, 16384);
    EXPECT_EQ(audio.port_count, 2);
    EXPECT_EQ(audio.protocol, "RTP/AVP");
    EXPECT_EQ(audio.formats, "0 101");
    EXPECT_EQ(audio.connections.at(0), "IN IP4 10.0.0.2");
    EXPECT_EQ(find_sdp_attribute(audio.attributes, "rtpmap"), "101 telephone-event/8000");
    EXPECT_EQ(find_sdp_attribute(audio.attributes, "ptime"), "20");
    // Lookup is per attribute list: the session's sendonly is not seen from the audio section.
    EXPECT_FALSE(find_sdp_attribute(audio.attributes, "sendonly"));
    EXPECT_EQ(sdp.media[1].port, 0);
}

TEST(SessionDescription, RefusesMalformedLines) {
    struct {
        const char* text;
        std::size_t line;
    } cases[] = {
        {"v=0\nnot sdp", 2},
        {"v=1", 1},
        {"v=0\nM=audio 1 RTP/AVP 0", 2},
        {"m=audio 1 RTP/AVP", 1},
        {"m=audio", 1},
        {"m=", 1},
        {"m=audio x RTP/AVP 0", 1},
        {"m=audio 65536 RTP/AVP 0", 1},
        {"m=audio -1 RTP/AVP 0", 1},
        {"m=audio 5/x RTP/AVP 0", 1},
        {"v=0\n=x", 2},
    };
    for (const auto& c : cases) {
        auto result = parse_session_description(c.text);
        EXPECT_FALSE(result.description) << c.text;
        EXPECT_EQ(result.error.line, c.line) << c.text;
        EXPECT_FALSE(result.error.message.empty());
    }
    // Unknown line types are skipped, not refused.
    EXPECT_TRUE(
        parse_session_description("v=0\nx=whatever\nz=0 0\nm=image 5 udptl t38").description);
}

}  // namespace
}  // namespace tessly::core
