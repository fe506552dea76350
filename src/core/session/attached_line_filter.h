#pragma once

#include <string_view>

namespace tessly::core {

// A cheap test run on a raw attached line before the session tracker parses and classifies
// it: false only when no classification of any part of the line can change a session.
//
// An attached line changes a session only through text it contains: a lifecycle message
// ("New Channel ", "Hangup ", "has been answered"), an application run ("EXECUTE ",
// "Execute "), a dialplan context ("parsing ["), a state change (" -> ", "Running State
// Change "), a "Processing " line and, when the entry has no CHANNEL_DATA dump (whose fields
// and variables are taken from the dump itself), a CHANNEL_DATA field the session keeps
// ("Channel-Name", "Call-Direction",
// "Other-Leg-Unique-ID", "Caller-...") or a variable it keeps ("conference_...", "direction",
// "sip_from_user", "sip_to_user"). The test looks for those words anywhere in the line, so it
// passes every line that matters and some that do not; most dialplan traces, SDP bodies and
// dump lines fail it.
bool may_change_session(std::string_view line, bool fields_taken);

namespace detail {
// The test with the 32-byte blocks of AVX2 (`wide`, where the processor has it) or with 16-byte
// blocks only: the answer is the same, and tests compare the two.
bool may_change_session(std::string_view line, bool fields_taken, bool wide);
}  // namespace detail

}  // namespace tessly::core
