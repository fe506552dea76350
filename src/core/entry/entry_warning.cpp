/*
 * Builds the warnings that entries carry and turns each one into the text shown to a user. Every
 * named constructor goes through `make`, which only sets the kind and copies the text.
 * Constructors that take a line or value pass it through `quoted` first, while variable names are
 * stored whole. `display` switches on the kind and appends the stored text, adding the optional
 * reason for codec lines and the name of the unreadable kind for `Unreadable`.
 */
#include "core/entry/entry_warning.h"

#include "core/text/enum_names.h"

namespace tessly::core {

namespace {

EntryWarning make(EntryWarning::Kind kind, std::string_view text) {
    EntryWarning w;
    w.kind = kind;
    w.text = std::string(text);
    return w;
}

constexpr auto kUnreadableKindNames = enum_names<UnreadableKind>({
    {UnreadableKind::ChannelState, "channel state"},
    {UnreadableKind::CallState, "call state"},
    {UnreadableKind::CallDirection, "call direction"},
    {UnreadableKind::HangupCause, "hangup cause"},
});

// At most `kWarningLineBytes` bytes are kept, so a warning about a line thousands of bytes long
// still quotes only a short prefix of it.
std::string quoted(std::string_view line) {
    return std::string(cut_at_char_boundary(line, kWarningLineBytes));
}

}  // namespace

std::string_view unreadable_kind_name(UnreadableKind kind) {
    return kUnreadableKindNames.name(kind);
}

EntryWarning EntryWarning::unclosed_variable(std::string_view name) {
    return make(Kind::UnclosedVariable, name);
}
EntryWarning EntryWarning::variable_cut(std::string_view name) {
    return make(Kind::VariableCut, name);
}
EntryWarning EntryWarning::channel_data_fragment(std::string_view line) {
    return make(Kind::ChannelDataFragment, quoted(line));
}
EntryWarning EntryWarning::unrecognized_codec_line(std::string_view line,
                                                   std::optional<std::string> reason) {
    EntryWarning w = make(Kind::UnrecognizedCodecLine, quoted(line));
    w.reason = std::move(reason);
    return w;
}
EntryWarning EntryWarning::unexpected_codec_continuation(std::string_view line) {
    return make(Kind::UnexpectedCodecContinuation, quoted(line));
}
// The text stays empty because `display` builds the whole message from `kLogWriteBuffer`, giving
// "record cut by mod_logfile's 2048-byte write buffer".
EntryWarning EntryWarning::record_cut() {
    return make(Kind::RecordCut, {});
}
EntryWarning EntryWarning::unreadable_value(UnreadableKind what, std::string_view value) {
    EntryWarning w = make(Kind::Unreadable, quoted(value));
    w.unreadable = what;
    return w;
}

std::string display(const EntryWarning& w) {
    using Kind = EntryWarning::Kind;
    switch (w.kind) {
        case Kind::UnclosedVariable:
            return "unclosed multi-line variable: " + w.text;
        case Kind::VariableCut:
            return "multi-line variable cut by the log buffer: " + w.text;
        case Kind::ChannelDataFragment:
            return "CHANNEL_DATA line is neither a field nor a variable, possibly a fragment left "
                   "by a cut: " +
                   w.text;
        case Kind::UnrecognizedCodecLine:
            if (w.reason)
                return "unrecognized codec negotiation line (" + *w.reason + "): " + w.text;
            return "unrecognized codec negotiation line: " + w.text;
        case Kind::UnexpectedCodecContinuation:
            return "unexpected codec negotiation continuation: " + w.text;
        case Kind::RecordCut:
            return "record cut by mod_logfile's " + std::to_string(kLogWriteBuffer) +
                   "-byte write buffer";
        case Kind::Unreadable:
            // `Unreadable` leaves the switch so the final return handles it; for example,
            // `unreadable_value(CallState, "xyz")` displays as "unreadable call state: xyz".
            break;
    }
    return "unreadable " + std::string(unreadable_kind_name(w.unreadable)) + ": " + w.text;
}

}  // namespace tessly::core
