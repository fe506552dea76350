// A message sorted into its category: the classifier is total, the texts it takes out are
// ranges inside the message, and the printer's label renders.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/message/classify.h"
#include "fuzz_check.h"

using tessly::fuzz::check;
using namespace tessly::core;

namespace {

// For a 10-byte message, {3,10} is inside, while {4,11} runs past the end and {5,4} is reversed,
// so both fail.
bool inside(const TextRange& range, std::string_view message) {
    return range.start <= range.end && range.end <= message.size();
}

// An absent optional range counts as inside; only a present range is bounds-checked.
bool inside(const std::optional<TextRange>& range, std::string_view message) {
    return !range || inside(*range, message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message = tessly::fuzz::text_of(data, size);
    const MessageKind kind = classify(message);
    const Category category = kind.category();
    // Classifying a message on its own must never yield the FileChange or DateChange categories.
    check(category != Category::FileChange && category != Category::DateChange);

    // get returns null unless the kind holds that payload type. Only the payload actually present
    // has its ranges checked against this message.
    if (const auto* p = kind.get<ExecutePayload>())
        check(inside(p->channel, message) && inside(p->application, message) &&
              inside(p->arguments, message));
    if (const auto* p = kind.get<DialplanPayload>())
        check(inside(p->channel, message) && inside(p->text, message));
    if (const auto* p = kind.get<ChannelFieldPayload>())
        check(inside(p->name, message) && inside(p->value, message));
    if (const auto* p = kind.get<VariablePayload>())
        check(inside(p->name, message) && inside(p->value, message));
    if (const auto* p = kind.get<SipInvitePayload>())
        check(inside(p->profile, message) && inside(p->call_id, message));
    if (const auto* p = kind.get<StateChangePayload>()) check(inside(p->text, message));
    if (const auto* p = kind.get<MediaPayload>()) check(inside(p->text, message));
    if (const auto* p = kind.get<ChannelLifecyclePayload>()) check(inside(p->text, message));
    if (const auto* p = kind.get<EventSocketPayload>()) check(inside(p->text, message));

    // Every kind, including one with no payload, must render a non-empty label.
    check(!display(kind, message).empty());
    // The same text is sorted the same way every time.
    check(classify(message) == kind);
    return 0;
}
