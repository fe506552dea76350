#pragma once

#include <string_view>
#include <vector>

#include "core/entry/log_entry.h"

namespace tessly::core {

// The SIP Call-IDs an entry gives its own channel: the one a carrier's ticket or a SIP trace
// (sngrep, Homer) names a call by. FreeSWITCH logs it
//   - as the channel variable sip_call_id: in a CHANNEL_DATA dump (variable_sip_call_id), in a
//     variable line, or set or exported by the dialplan;
//   - at the end of sofia's "receiving invite from ... call-id: X" and "sending invite
//     call-id: X" lines, where an outgoing leg that has none yet shows "(null)", which is not
//     a Call-ID.
// The views point into `entry`. Usually empty; at most a few.
std::vector<std::string_view> sip_call_ids(const LogEntry& entry);

}  // namespace tessly::core
