/*
 * Checks that the HeapOptional fields of a session hold deep copies that compare by value. A view
 * handed out by SessionTracker::track keeps the read codec, audio and conference it had at that
 * moment, even while the tracker keeps changing the session. Copying, assigning and resetting a
 * HeapOptional compare by the value it contains, and two empty ones are equal to each other and to
 * std::nullopt.
 */
#include "core/session/heap_optional.h"

#include <gtest/gtest.h>

#include "core/session/session_tracker.h"
#include "session_test_support.h"

namespace tessly::core {
namespace {

using testing::kA;
using testing::line_of;
using testing::make_entry;

// Only the name and payload type are set; every other CodecDesc field keeps its default, so equal
// names and payload types make equal codecs here.
CodecDesc codec(std::string name, std::uint8_t payload_type) {
    CodecDesc c;
    c.name = std::move(name);
    c.payload_type = payload_type;
    return c;
}

// The media and the conference live on the heap: a view handed out keeps its own copy of them
// while the tracker goes on changing the session (a shallow copy would let it see the changes).
TEST(HeapOptional, HandedOutViewsKeepTheirMediaAndConference) {
    SessionTracker tracker;
    auto say = [&](std::string_view message) {
        return tracker.track(make_entry(line_of(kA, message)));
    };
    // The attached CodecNegotiationBlock carries the codecs, not the message text: the second call
    // sends a PCMU message but its block says G722, and the session's chosen codec becomes G722.
    auto negotiate = [&](const std::string& name, std::uint8_t payload_type) {
        LogEntry e = make_entry(line_of(kA, "Audio Codec Compare [PCMU:0:8000:20:64000:1]"));
        CodecNegotiationBlock block;
        block.comparisons.push_back({codec(name, payload_type), codec(name, payload_type)});
        block.matches.push_back(codec(name, payload_type));
        e.block = block;
        return tracker.track(std::move(e));
    };
    say("Original read codec set to PCMU:0");
    negotiate("PCMU", 0);
    // The snapshot is taken after the first round, so it holds PCMU as read codec, the first
    // negotiation and the "sales" conference.
    const auto held = say("EXECUTE [depth=0] sofia/internal/1000 conference(sales@default)");
    ASSERT_TRUE(held.view->conference);
    ASSERT_TRUE(held.view->audio);

    say("Original read codec set to PCMA:8");
    negotiate("G722", 9);
    say("EXECUTE [depth=0] sofia/internal/1000 conference(support@default)");
    const SessionState& now = *tracker.session(kA);
    EXPECT_EQ(now.read_codec->name, "PCMA");
    EXPECT_EQ(now.audio->chosen->name, "G722");
    EXPECT_EQ(now.conference->name, "support");

    EXPECT_EQ(held.view->read_codec->name, "PCMU");
    EXPECT_EQ(held.view->audio->offered.size(), 1u);
    EXPECT_EQ(held.view->audio->chosen->name, "PCMU");
    EXPECT_EQ(held.view->conference->name, "sales");
    // No line here sets video or the current codec, so both stay empty in the held view.
    EXPECT_FALSE(held.view->video);
    EXPECT_FALSE(held.view->current_codec);
}

TEST(HeapOptional, CopiesAreDeepAndEqualByValue) {
    HeapOptional<CodecDesc> a;
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == std::nullopt);
    a = codec("PCMU", 0);
    HeapOptional<CodecDesc> b = a;
    EXPECT_TRUE(a == b);
    // Writing through b leaves a unchanged, which a shared pointer would not.
    b->name = "PCMA";
    EXPECT_EQ(a->name, "PCMU");
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    // An empty optional never equals a filled one.
    b.reset();
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(HeapOptional<CodecDesc>() == HeapOptional<CodecDesc>());
}

}  // namespace
}  // namespace tessly::core
