#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/files/log_file.h"
#include "app/query/related_legs.h"

namespace tessly::app {

// --call-id: one pass over the files finds the channels whose SIP Call-ID (`core::sip_call_ids`)
// is one of `call_ids`, compared exactly (Call-IDs are case-sensitive).
UuidSet channels_with_call_ids(const std::vector<LogFile>& files,
                               const std::vector<std::string>& call_ids);

// Whether a prescan for the Call-ID pays: one without blanks (Call-IDs have none) long enough
// to be rare in a log.
bool worth_prescanning_call_id(std::string_view call_id);

// "no channel carries the Call-ID X" on `notes`.
void no_call_id_note(const std::vector<std::string>& call_ids, std::ostream& notes);

// The UUIDs a filter selects channels by: the -u values, then the channels of the Call-IDs.
std::vector<std::string> selected_uuids(const std::vector<std::string>& uuid_args,
                                        const UuidSet& call_id_channels);

}  // namespace tessly::app
