#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/codec/codec_desc.h"
#include "core/domain/call_direction.h"
#include "core/domain/call_state.h"
#include "core/domain/channel_state.h"
#include "core/domain/hangup_cause.h"
#include "core/entry/entry_warning.h"
#include "core/session/conference_membership.h"
#include "core/session/heap_optional.h"

namespace tessly::core {

struct LogEntry;

// The codecs of one media stream: every codec the far end offered, in order
// of first appearance, and the one FreeSWITCH settled on.
struct SessionMedia {
    std::vector<CodecDesc> offered;
    std::optional<CodecDesc> chosen;
    bool operator==(const SessionMedia&) const = default;
};

// The channel variables a session keeps. Only those something reads later are
// stored (conference membership, the monitor's caller, callee and direction
// fallbacks): a CHANNEL_DATA dump carries a hundred or more variables per
// channel, and a search may track millions of channels.
class SessionVariables {
  public:
    void set(std::string_view name, std::string_view value);
    std::optional<std::string_view> get(std::string_view name) const;
    bool empty() const { return entries_.empty(); }

    // Whether a variable of this name is worth keeping.
    static bool tracked(std::string_view name);

  private:
    static std::uint8_t slot_of(std::string_view name);

    // By the position of the name among the kept variables.
    std::vector<std::pair<std::uint8_t, std::string>> entries_;
    // One bit per position held in entries_: most lookups find nothing, and learn it without
    // reading the entries.
    std::uint8_t present_ = 0;
};

// Everything of a session except its variables: what `--session` prints and
// what the tracked entry stream hands out with each entry. The media and the
// conference membership, which many channels never get, are kept on the heap
// and cost a pointer each until they are set.
struct SessionView {
    HeapOptional<SessionMedia> audio;  // absent until a codec negotiation of the stream
    HeapOptional<SessionMedia> video;
    HeapOptional<CodecDesc> read_codec;
    HeapOptional<CodecDesc> current_codec;
    std::optional<std::string> channel_name;
    std::optional<std::string> first_context;
    std::optional<std::string> first_destination;
    std::optional<std::string> context;
    std::optional<std::string> caller;
    std::optional<std::string> destination;
    std::optional<std::string> caller_id_number;
    std::optional<std::string> caller_id_name;
    std::optional<std::string> destination_number;
    std::optional<std::string> answered_at;
    std::optional<std::string> other_leg;
    HeapOptional<ConferenceMembership> conference;
    std::optional<std::string> bridge_target;
    std::optional<HangupCause> hangup_cause;
    std::optional<CallDirection> direction;
    std::optional<CallState> call_state;
    std::optional<ChannelState> channel_state;
    bool operator==(const SessionView&) const = default;
};

// What the log has said so far about one channel (one call leg).
struct SessionState : SessionView {
    // Set by "Channel leaving conference": the conference_name variable a
    // channel still carries then no longer puts it back into the conference.
    // (First, so that it fits in the padding at the end of the view.)
    bool left_conference = false;
    SessionVariables variables;
};

// Folds one entry of the channel into its state; returns the warnings for
// values that could not be read (states, direction, hangup cause).
std::vector<EntryWarning> apply_entry(SessionState& state, const LogEntry& entry);

// Step 5 for one attached line of `entry`, parsed and classified: what `apply_entry` does for
// each attached line that `may_change_session` passes. `fields_taken`: the entry's CHANNEL_DATA
// dump was applied already, so field and variable lines are skipped.
void apply_attached_line(SessionState& state, std::string_view line, const LogEntry& entry,
                         bool fields_taken, std::vector<EntryWarning>& warnings);

// One CHANNEL_DATA field (Channel-State, Call-Direction, Caller-Caller-ID-Number, ...).
// Appends a warning to `warnings` when a state or direction cannot be read.
void apply_field(SessionState& state, std::string_view name, std::string_view value,
                 std::vector<EntryWarning>& warnings);

SessionView view(const SessionState& state);

// A channel has ended once it reached CS_HANGUP or later, or its call hung up.
bool is_ended(const SessionView& state);

// The first leg of a bridge's dial string: its endpoint without its own
// variables (sofia/gateway/gw/123) and its origination_uuid, if set on the
// leg or for all legs.
struct BridgeData {
    std::string target;
    std::optional<std::string> origination_uuid;
};
std::optional<BridgeData> parse_bridge_data(std::string_view dial_string);

}  // namespace tessly::core
