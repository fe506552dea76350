/*
 * Resolves --call-id into channels. `channels_with_call_ids` reads every file as one entry stream
 * and gathers the UUIDs of entries whose SIP Call-IDs match. `selected_uuids` appends those UUIDs
 * after the -u values, and `no_call_id_note` reports when none were found.
 */
#include "app/query/call_id_channels.h"

#include <algorithm>
#include <ostream>

#include "app/files/file_lines.h"
#include "core/entry/entry_stream.h"
#include "core/entry/source_chain.h"
#include "core/session/sip_call_id.h"
#include "core/text/control_chars.h"

namespace tessly::app {

UuidSet channels_with_call_ids(const std::vector<LogFile>& files,
                               const std::vector<std::string>& call_ids) {
    std::vector<std::pair<std::unique_ptr<core::LineSource>, std::string>> sources;
    // The scan reads the same files and reports their problems.
    for (const auto& f : files)
        sources.emplace_back(lazy_lines(f.path, Reporting::Silent), f.path.string());
    core::EntryStream stream(std::make_unique<core::SourceChain>(std::move(sources)), false);
    UuidSet channels;
    while (const core::LogEntry* entry = stream.advance()) {
        // An entry without a channel UUID cannot name a channel, so it is skipped even if it
        // carries a Call-ID.
        if (!entry->uuid) continue;
        for (std::string_view id : core::sip_call_ids(*entry))
            if (std::find(call_ids.begin(), call_ids.end(), id) != call_ids.end())
                channels.insert(*entry->uuid);
    }
    return channels;
}

bool worth_prescanning_call_id(std::string_view call_id) {
    // For example, an 8-character Call-ID without blanks qualifies, while "abc" or any value
    // holding a space or tab does not.
    return call_id.size() >= 8 && call_id.find_first_of("\t\n\f\r ") == std::string_view::npos;
}

void no_call_id_note(const std::vector<std::string>& call_ids, std::ostream& notes) {
    // Singular wording for one Call-ID; two give "no channel carries any of the Call-IDs A, B".
    std::string text = call_ids.size() == 1 ? "no channel carries the Call-ID "
                                            : "no channel carries any of the Call-IDs ";
    for (std::size_t i = 0; i < call_ids.size(); ++i) {
        if (i > 0) text += ", ";
        text += call_ids[i];
    }
    // The Call-IDs are printed as given, so control characters in them are escaped first.
    notes << core::escape_control_chars(text) << '\n';
}

std::vector<std::string> selected_uuids(const std::vector<std::string>& uuid_args,
                                        const UuidSet& call_id_channels) {
    // The -u values keep their order, duplicates included, and the sorted channels follow them.
    std::vector<std::string> out = uuid_args;
    std::vector<std::string> found(call_id_channels.begin(), call_id_channels.end());
    std::sort(found.begin(), found.end());  // the same order every run
    out.insert(out.end(), found.begin(), found.end());
    return out;
}

}  // namespace tessly::app
