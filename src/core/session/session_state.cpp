#include "core/session/session_state.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/domain/dial_string.h"
#include "core/entry/log_entry.h"
#include "core/fields/processing.h"
#include "core/line.h"
#include "core/message/classify.h"
#include "core/session/attached_line_filter.h"
#include "core/text/ascii.h"
#include "core/text/unsigned_number.h"

namespace tessly::core {
namespace {

constexpr std::string_view kVariablePrefix = "variable_";

// Variables read after the fact: conference membership, and the monitor's
// fallbacks for direction, caller and callee.
constexpr std::array<std::string_view, 6> kTrackedVariables = {
    "conference_name", "conference_member_id", "conference_uuid",
    "direction",       "sip_from_user",        "sip_to_user",
};
static_assert(kTrackedVariables.size() <= 8, "SessionVariables keeps one bit per variable");

// CHANNEL_DATA and variable lines name variables with FreeSWITCH's
// "variable_" prefix; set and export do not.
std::string_view without_variable_prefix(std::string_view name) {
    return name.size() > 8 && name.starts_with(kVariablePrefix) ? name.substr(9) : name;
}

void store_variable(SessionState& state, std::string_view name, std::string_view value) {
    // Setting conference_name again, to any value, re-arms it after a leave.
    if (name == "conference_name") state.left_conference = false;
    state.variables.set(name, value);
}

// In place when the field holds a text already: its storage is reused.
void set_text(std::optional<std::string>& field, std::string_view value) {
    if (field)
        field->assign(value);
    else
        field.emplace(value);
}

template <typename T, typename Parse>
void set_parsed(std::optional<T>& field, std::string_view text, Parse parse, UnreadableKind what,
                std::vector<EntryWarning>& warnings) {
    if (auto value = parse(text))
        field = *value;
    else
        warnings.push_back(EntryWarning::unreadable_value(what, text));
}

// The first `word` in `text`, found through its byte at `anchor`: a byte rarer in log text
// than the word's first (a blank, an 'h'), so that fewer false starts are tried.
std::size_t find_word(std::string_view text, std::string_view word, std::size_t anchor) {
    const char key = word[anchor];
    for (std::size_t at = anchor; at + (word.size() - anchor) <= text.size(); ++at) {
        const auto* hit = static_cast<const char*>(
            std::memchr(text.data() + at, key, text.size() - at - (word.size() - anchor) + 1));
        if (!hit) break;
        at = static_cast<std::size_t>(hit - text.data());
        if (text.compare(at - anchor, word.size(), word) == 0) return at - anchor;
    }
    return std::string_view::npos;
}

// --- step 2: what one classified message says -----------------------------

void apply_lifecycle(SessionState& state, std::string_view text, const LogEntry& entry,
                     std::vector<EntryWarning>& warnings) {
    constexpr std::string_view kNewChannel = "New Channel ";
    if (text.starts_with(kNewChannel)) {
        // "New Channel sofia/internal/1000@10.0.0.1 [6a1c...]": the name runs
        // up to the last " [".
        const auto bracket = text.rfind(" [");
        if (bracket != std::string_view::npos && bracket >= kNewChannel.size() &&
            !state.channel_name) {
            before_indexed_change(state);
            set_text(state.channel_name,
                     text.substr(kNewChannel.size(), bracket - kNewChannel.size()));
        }
    }
    if (text.find("Hangup ") != std::string_view::npos) {
        // "Hangup sofia/internal/1000 [CS_EXECUTE] [NORMAL_CLEARING]": the cause
        // is in the last brackets.
        const auto open = text.rfind('[');
        if (open != std::string_view::npos) {
            const auto close = text.find(']', open);
            if (close != std::string_view::npos)
                set_parsed(state.hangup_cause, text.substr(open + 1, close - open - 1),
                           parse_hangup_cause, UnreadableKind::HangupCause, warnings);
        }
    }
    if (!state.answered_at && find_word(text, "has been answered", 12) != std::string_view::npos)
        set_text(state.answered_at, entry.timestamp);
}

void apply_execute(SessionState& state, const MessageView& m) {
    if (m.application == "set" || m.application == "export") {
        const auto eq = m.arguments.find('=');
        if (eq != std::string_view::npos)
            store_variable(state, m.arguments.substr(0, eq), m.arguments.substr(eq + 1));
    } else if (m.application == "bridge") {
        if (auto bridge = parse_bridge_data(m.arguments)) {
            before_indexed_change(state);
            if (bridge->origination_uuid) state.other_leg = std::move(bridge->origination_uuid);
            state.bridge_target = std::move(bridge->target);
        }
    }
}

// "parsing [default->1001] continue=false": the context before "->".
void apply_dialplan(SessionState& state, std::string_view text) {
    constexpr std::string_view kParsing = "parsing [";
    if (!text.starts_with(kParsing)) return;
    const auto close = text.find(']', kParsing.size());
    if (close == std::string_view::npos) return;
    const auto inside = text.substr(kParsing.size(), close - kParsing.size());
    const auto context = inside.substr(0, inside.find("->"));
    if (!state.first_context) set_text(state.first_context, context);
    set_text(state.context, context);
}

// "(sofia/internal/1000@x) Running State Change CS_HANGUP (Cur 1 Tot 6)": the state machine
// runs the handler of the state the channel is in. FreeSWITCH 1.6 to 1.10 enter CS_HANGUP
// this way only, with no "State Change CS_EXECUTE -> CS_HANGUP" line, so the channel state
// follows these lines too. A line without a state name changes nothing.
void apply_running_state(SessionState& state, std::string_view text,
                         std::vector<EntryWarning>& warnings) {
    constexpr std::string_view kRunning = "Running State Change ";
    const auto at = text.find(kRunning);
    if (at == std::string_view::npos) return;
    const auto rest = text.substr(at + kRunning.size());
    std::size_t end = 0;  // the name runs to the next blank or tab
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    const auto name = rest.substr(0, end);
    if (name.empty()) return;
    const auto parsed = parse_channel_state(name);
    if (!parsed) {
        warnings.push_back(EntryWarning::unreadable_value(UnreadableKind::ChannelState, name));
        return;
    }
    // Mostly the " -> " line just before has set it already.
    if (state.channel_state == parsed) return;
    before_indexed_change(state, IndexedChange::Liveness);
    state.channel_state = parsed;
}

void apply_state_change(SessionState& state, std::string_view text,
                        std::vector<EntryWarning>& warnings) {
    const auto arrow = find_word(text, " -> ", 2);
    if (arrow == std::string_view::npos) return apply_running_state(state, text, warnings);
    const auto next = trim_ascii(text.substr(arrow + 4));
    before_indexed_change(state, IndexedChange::Liveness);
    if (text.find("Callstate Change") != std::string_view::npos)
        set_parsed(state.call_state, next, parse_call_state, UnreadableKind::CallState, warnings);
    else
        set_parsed(state.channel_state, next, parse_channel_state, UnreadableKind::ChannelState,
                   warnings);
}

void apply_message(SessionState& state, const MessageView& m, const LogEntry& entry,
                   bool fields_taken, std::vector<EntryWarning>& warnings) {
    switch (m.category) {
        case Category::ChannelLifecycle:
            apply_lifecycle(state, m.text, entry, warnings);
            break;
        case Category::Execute:
            apply_execute(state, m);
            break;
        case Category::Dialplan:
            apply_dialplan(state, m.text);
            break;
        case Category::ChannelField:
            if (!fields_taken) apply_field(state, m.name, m.value, warnings);
            break;
        case Category::Variable:
            if (!fields_taken)
                store_variable(state, m.name_is_bare ? m.name : without_variable_prefix(m.name),
                               m.value);
            break;
        case Category::StateChange:
            apply_state_change(state, m.text, warnings);
            break;
        default:
            break;
    }
}

// "Rename Channel loopback/app=voicemail:default 10.0.0.10 1001-a->loopback/voicemail-a [uuid]":
// FreeSWITCH logs this instead of "New Channel " when a channel that already has a name gets
// another one; mod_loopback renames the A half of an "app=" loopback this way before it creates
// the B half, and leg linking pairs the halves by the new name. The new name runs from the last
// "->" to the last " [".
void apply_rename(SessionState& state, std::string_view message) {
    constexpr std::string_view kRename = "Rename Channel ";
    if (!message.starts_with(kRename)) return;
    const auto bracket = message.rfind(" [");
    if (bracket == std::string_view::npos || bracket < kRename.size()) return;
    const auto names = message.substr(kRename.size(), bracket - kRename.size());
    const auto arrow = names.rfind("->");
    if (arrow == std::string_view::npos || arrow + 2 == names.size()) return;
    before_indexed_change(state);
    set_text(state.channel_name, names.substr(arrow + 2));
}

// The entry's own classification in the form step 2 reads: views into its payload, so the
// primary message is not classified a second time.
MessageView view_of(const MessageKind& kind) {
    MessageView m;
    m.category = kind.category();
    if (const auto* execute = kind.get<ExecutePayload>()) {
        m.channel = execute->channel;
        m.application = execute->application;
        m.arguments = execute->arguments;
        m.depth = execute->depth;
    } else if (const auto* dialplan = kind.get<DialplanPayload>()) {
        m.channel = dialplan->channel;
        m.text = dialplan->text;
    } else if (const auto* field = kind.get<ChannelFieldPayload>()) {
        m.name = field->name;
        m.value = field->value;
    } else if (const auto* variable = kind.get<VariablePayload>()) {
        m.name = variable->name;  // with its "variable_" prefix
        m.value = variable->value;
    } else if (const auto* state_change = kind.get<StateChangePayload>()) {
        m.text = state_change->text;
    } else if (const auto* media = kind.get<MediaPayload>()) {
        m.text = media->text;
    } else if (const auto* lifecycle = kind.get<ChannelLifecyclePayload>()) {
        m.text = lifecycle->text;
    }
    return m;
}

// --- step 3: "Processing 1000 <1000>->1001 in context default" -------------

void apply_processing(SessionState& state, std::string_view message) {
    if (message.find("Processing ") == std::string_view::npos ||
        message.find(" in context ") == std::string_view::npos)
        return;
    const auto line = parse_processing(message);
    if (!line) return;
    const std::string_view context = line->context.of(message);
    const std::string_view destination = line->destination.of(message);
    // The caller is the number; a line with only a name falls back on it.
    const auto& caller = line->caller_number ? line->caller_number : line->caller_name;
    if (!state.first_context) set_text(state.first_context, context);
    if (!state.first_destination) set_text(state.first_destination, destination);
    set_text(state.context, context);
    set_text(state.destination, destination);
    if (caller)
        set_text(state.caller, caller->of(message));
    else
        state.caller.reset();
}

// --- step 4: media -----------------------------------------------------------

void apply_negotiation(SessionState& state, const CodecNegotiationBlock& block) {
    if (block.comparisons.empty() && block.matches.empty()) return;
    auto& slot = block.media == MediaKind::Video ? state.video : state.audio;
    SessionMedia& media = slot ? *slot : slot.emplace();
    for (const auto& comparison : block.comparisons)
        if (std::find(media.offered.begin(), media.offered.end(), comparison.first) ==
            media.offered.end())
            media.offered.push_back(comparison.first);
    if (!block.matches.empty()) media.chosen = block.matches.back();
}

// "Original read codec set to PCMU:0"
void apply_read_codec(SessionState& state, std::string_view text) {
    constexpr std::string_view kMarker = "Original read codec set to ";
    const auto at = text.find(kMarker);
    if (at == std::string_view::npos) return;
    const auto rest = trim_ascii(text.substr(at + kMarker.size()));
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos || colon == 0) return;
    const auto number = parse_unsigned<std::uint8_t>(rest.substr(colon + 1));
    if (!number) return;
    CodecDesc codec;
    codec.name = std::string(rest.substr(0, colon));
    codec.payload_type = *number;
    state.read_codec = std::move(codec);
}

// The blank-separated words of a text, one at a time.
class WordReader {
  public:
    explicit WordReader(std::string_view text) : text_(text) {}
    bool next(std::string_view& word) {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
        const auto start = at_;
        while (at_ < text_.size() && text_[at_] != ' ') ++at_;
        word = text_.substr(start, at_ - start);
        return at_ > start;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// "Set Codec sofia/internal/1000@x PCMU/8000 20 ms 160 samples 64000 bits 1 channels"
void apply_current_codec(SessionState& state, std::string_view text) {
    constexpr std::string_view kSetCodec = "Set Codec ";
    if (!text.starts_with(kSetCodec)) return;
    WordReader words(text.substr(kSetCodec.size()));
    std::string_view channel, codec_word;
    if (!words.next(channel) || !words.next(codec_word)) return;
    const auto slash = codec_word.find('/');
    if (slash == std::string_view::npos) return;
    const auto numbers = codec_word.substr(slash + 1);
    const auto second_slash = numbers.find('/');
    const auto rate = parse_unsigned<std::uint32_t>(numbers.substr(0, second_slash));
    if (!rate) return;
    CodecDesc codec;
    codec.name = std::string(codec_word.substr(0, slash));
    codec.clock_rate = rate;
    if (second_slash != std::string_view::npos)
        if (auto ptime = parse_unsigned<std::uint32_t>(numbers.substr(second_slash + 1)))
            codec.ptime = ptime;
    // A number is named by the word after it: "64000 bits", "1 channels".
    std::string_view number, word;
    if (words.next(number))
        for (; words.next(word); number = word) {
            if (word == "bits")
                if (auto bits = parse_unsigned<std::uint32_t>(number)) codec.bitrate = bits;
            if (word == "channels")
                if (auto channels = parse_unsigned<std::uint8_t>(number)) codec.channels = channels;
        }
    state.current_codec = std::move(codec);
}

}  // namespace

// The position of a kept variable's name in kTrackedVariables, or kTrackedVariables.size().
std::uint8_t SessionVariables::slot_of(std::string_view name) {
    return static_cast<std::uint8_t>(
        std::find(kTrackedVariables.begin(), kTrackedVariables.end(), name) -
        kTrackedVariables.begin());
}

bool SessionVariables::tracked(std::string_view name) {
    return slot_of(name) < kTrackedVariables.size();
}

void SessionVariables::set(std::string_view name, std::string_view value) {
    const auto slot = slot_of(name);
    if (slot == kTrackedVariables.size()) return;
    if (present_ & (1u << slot)) {
        for (auto& [s, v] : entries_)
            if (s == slot) {
                v.assign(value);
                return;
            }
    }
    entries_.emplace_back(slot, std::string(value));
    present_ |= static_cast<std::uint8_t>(1u << slot);
}

std::optional<std::string_view> SessionVariables::get(std::string_view name) const {
    if (present_ == 0) return std::nullopt;
    const auto slot = slot_of(name);
    if (slot == kTrackedVariables.size() || !(present_ & (1u << slot))) return std::nullopt;
    for (const auto& [s, v] : entries_)
        if (s == slot) return std::string_view(v);
    return std::nullopt;
}

void apply_field(SessionState& state, std::string_view name, std::string_view value,
                 std::vector<EntryWarning>& warnings) {
    if (name == "Channel-Name") {
        before_indexed_change(state);
        set_text(state.channel_name, value);
    } else if (name == "Channel-State") {
        before_indexed_change(state, IndexedChange::Liveness);
        set_parsed(state.channel_state, value, parse_channel_state, UnreadableKind::ChannelState,
                   warnings);
    } else if (name == "Call-Direction") {
        set_parsed(state.direction, value, parse_call_direction, UnreadableKind::CallDirection,
                   warnings);
    } else if (name == "Other-Leg-Unique-ID") {
        before_indexed_change(state);
        set_text(state.other_leg, value);
    } else if (name == "Caller-Caller-ID-Name") {
        set_text(state.caller_id_name, value);
    } else if (name == "Caller-Caller-ID-Number") {
        set_text(state.caller_id_number, value);
    } else if (name == "Caller-Destination-Number") {
        set_text(state.destination_number, value);
    }
}

std::vector<EntryWarning> apply_entry(SessionState& state, const LogEntry& entry) {
    std::vector<EntryWarning> warnings;
    const auto* channel_data = entry.block ? std::get_if<ChannelDataBlock>(&*entry.block) : nullptr;

    // 1. A CHANNEL_DATA dump: its fields, then its variables.
    if (channel_data) {
        for (const auto& [name, value] : channel_data->fields)
            apply_field(state, name, value, warnings);
        for (const auto& [name, value] : channel_data->variables)
            store_variable(state, without_variable_prefix(name), value);
    }

    // 2 and 3. The message itself.
    const MessageView message = view_of(entry.classification);
    apply_message(state, message, entry, false, warnings);
    apply_rename(state, entry.message);
    apply_processing(state, entry.message);

    // 4. Media.
    if (entry.block)
        if (const auto* negotiation = std::get_if<CodecNegotiationBlock>(&*entry.block))
            apply_negotiation(state, *negotiation);
    if (message.category == Category::Media) {
        apply_read_codec(state, message.text);
        apply_current_codec(state, message.text);
    }

    // 5. Attached lines: multi-line records FreeSWITCH wrote under one
    // timestamp. A dump's field and variable lines were taken in step 1.
    // Most attached lines (dialplan traces, SDP bodies, dump lines) cannot change anything;
    // a cheap test on the raw line spares parsing and classifying them.
    const bool fields_taken = channel_data != nullptr;
    for (std::string_view line : entry.attached)
        if (may_change_session(line, fields_taken))
            apply_attached_line(state, line, entry, fields_taken, warnings);
    return warnings;
}

void apply_attached_line(SessionState& state, std::string_view line, const LogEntry& entry,
                         bool fields_taken, std::vector<EntryWarning>& warnings) {
    const LogLine parsed = parse_line(line);
    apply_message(state, classify_view(parsed.message), entry, fields_taken, warnings);
    apply_processing(state, parsed.message);
}

SessionView view(const SessionState& state) {
    return static_cast<const SessionView&>(state);
}

bool is_ended(const SessionView& state) {
    if (state.call_state == CallState::HANGUP) return true;
    if (!state.channel_state) return false;
    switch (*state.channel_state) {
        case ChannelState::CS_HANGUP:
        case ChannelState::CS_REPORTING:
        case ChannelState::CS_DESTROY:
        case ChannelState::CS_NONE:
            return true;
        default:
            return false;
    }
}

std::optional<BridgeData> parse_bridge_data(std::string_view dial_string) {
    const auto dial = parse_dial_string(dial_string);
    if (!dial || dial->groups.empty() || dial->groups.front().legs.empty()) return std::nullopt;
    const DialLeg& leg = dial->groups.front().legs.front();
    BridgeData data{render_endpoint(leg), std::nullopt};
    if (auto uuid = leg_variable(*dial, leg, "origination_uuid"))
        data.origination_uuid.emplace(*uuid);
    return data;
}

}  // namespace tessly::core
