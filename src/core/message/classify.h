#pragma once

#include <string_view>

#include "core/message/message_kind.h"

namespace tessly::core {

// Sorts a FreeSWITCH message text into its category by FreeSWITCH's own wording, with the
// pieces of the text its payload names as ranges of `message`. Total: a text that matches
// nothing is general. Allocates nothing.
MessageKind classify(std::string_view message);

}  // namespace tessly::core
