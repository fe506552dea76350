// A message sorted into its category: the classifier is total, the texts it takes out are views
// into the message, the owned form agrees with the views, and the printer's label renders.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/message/classify.h"
#include "fuzz_check.h"

using tessly::fuzz::check;
using tessly::fuzz::within;
using namespace tessly::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view message = tessly::fuzz::text_of(data, size);
    const MessageView view = classify_view(message);
    const MessageKind kind = to_message_kind(view);
    check(kind.category() == view.category);
    check(view.category != Category::FileChange && view.category != Category::DateChange);

    switch (view.category) {
        case Category::Execute:
            check(within(view.channel, message) && within(view.application, message) &&
                  within(view.arguments, message));
            check(kind.get<ExecutePayload>()->application == view.application);
            break;
        case Category::Dialplan:
            check(within(view.channel, message) && within(view.text, message));
            break;
        case Category::ChannelField:
            check(within(view.name, message) && within(view.value, message));
            check(kind.get<ChannelFieldPayload>()->value == view.value);
            break;
        case Category::Variable:
            check(within(view.name, message) && within(view.value, message));
            check(kind.get<VariablePayload>()->value == view.value);
            break;
        case Category::SipInvite:
            check(within(view.profile, message) && within(view.call_id, message));
            break;
        case Category::StateChange:
        case Category::Media:
        case Category::ChannelLifecycle:
        case Category::EventSocket:
            check(within(view.text, message));
            break;
        default:
            break;
    }
    check(!display(kind).empty());
    // The same text is sorted the same way every time.
    check(classify(message) == kind);
    return 0;
}
