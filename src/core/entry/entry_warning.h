#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/char_boundary.h"

namespace tessly::core {

// What the session tracker could not read.
enum class UnreadableKind : std::uint8_t { ChannelState, CallState, CallDirection, HangupCause };

// "channel state", "call state", "call direction", "hangup cause".
std::string_view unreadable_kind_name(UnreadableKind kind);

// The size of mod_logfile's write buffer: longer records are cut there.
inline constexpr std::size_t kLogWriteBuffer = 2048;

// Lines quoted in warnings are cut to this many bytes.
inline constexpr std::size_t kWarningLineBytes = 80;

// A problem noticed while an entry was assembled or tracked. Entries carry these instead of
// failing; each displays as a fixed text (`display`).
struct EntryWarning {
    enum class Kind : std::uint8_t {
        UnclosedVariable,             // text: the variable name
        VariableCut,                  // text: the variable name
        ChannelDataFragment,          // text: the line
        UnrecognizedCodecLine,        // text: the line; `reason` when the parser gave one
        UnexpectedCodecContinuation,  // text: the line
        RecordCut,                    // no text
        Unreadable,                   // text: the value; `unreadable`: what it should have been
    };

    Kind kind = Kind::RecordCut;
    std::string text;
    std::optional<std::string> reason;
    UnreadableKind unreadable = UnreadableKind::ChannelState;

    // Constructors for each kind. Lines and values are cut to `kWarningLineBytes` bytes.
    static EntryWarning unclosed_variable(std::string_view name);
    static EntryWarning variable_cut(std::string_view name);
    static EntryWarning channel_data_fragment(std::string_view line);
    static EntryWarning unrecognized_codec_line(std::string_view line,
                                                std::optional<std::string> reason);
    static EntryWarning unexpected_codec_continuation(std::string_view line);
    static EntryWarning record_cut();
    static EntryWarning unreadable_value(UnreadableKind what, std::string_view value);

    bool operator==(const EntryWarning&) const = default;
};

// The warning's text, e.g. "unclosed multi-line variable: variable_foo" or
// "record cut by mod_logfile's 2048-byte write buffer".
std::string display(const EntryWarning& warning);

}  // namespace tessly::core
