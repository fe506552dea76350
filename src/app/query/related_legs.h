#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "app/files/log_file.h"
#include "app/query/entry_filter.h"
#include "core/entry/log_entry.h"

namespace tessly::app {

using UuidSet = std::unordered_set<std::string>;

// The UUIDs of the other legs an entry names: UUID-bearing variables of a
// CHANNEL_DATA dump or a set/export, and a bridge's origination_uuid.
void uuids_named_by(const core::LogEntry& entry, UuidSet& out);

// One pass over the files with the widened filter: every UUID of the
// matching entries, the legs they name, their tracked other legs and the
// members of the conferences they were in.
UuidSet discover_related(const std::vector<LogFile>& files, const EntryFilter& widened);

}  // namespace tessly::app
