/*
 * Turns a CallRow into the nine text cells of the call table. Leg IDs are cut to eight UTF-8
 * characters, and text from the log has its tabs and control characters made visible. The State
 * cell is picked from the call state and the channel state, and Duration and Age are derived from
 * the row's log timestamps. Duration runs from the start to the hangup, or to the last entry seen;
 * Age runs from that same end to the table's newest timestamp.
 */
#include "app/monitor/row_cells.h"

#include "app/monitor/log_time.h"
#include "core/text/control_chars.h"
#include "core/text/enum_names.h"

namespace tessly::app {
namespace {

using core::ChannelState;

// The leg columns show the first 8 characters of a UUID.
constexpr std::size_t kLegChars = 8;

// Seconds from `from` to `to`, 0 when either cannot be read or time ran back.
std::int64_t seconds_between(std::string_view from, std::string_view to) {
    const auto a = parse_log_time(from);
    const auto b = parse_log_time(to);
    // If `to` parses to 3 seconds before `from`, the result is 0 rather than -3.
    if (!a || !b || *b < *a) return 0;
    return *b - *a;
}

std::string optional_cell(const std::optional<std::string>& text) {
    // A missing value shows as "-".
    return text ? cell_text(*text) : std::string("-");
}

// The Dir column.
constexpr auto kDirectionTexts = core::enum_names<Direction>({
    {Direction::Unknown, "-"},
    {Direction::Inbound, "IN"},
    {Direction::Outbound, "OUT"},
});

}  // namespace

const std::array<std::string_view, kColumnCount> kColumnTitles = {
    "A-Leg", "B-Leg", "Dir", "Caller", "Callee", "State", "Duration", "Age", "Context"};

// Counts characters by their lead bytes: each step takes one byte, then every following 10xxxxxx
// byte. For "héllo" (é is two bytes) with count 2, i ends at 3 and the result is "hé". A character
// is never split, and a text shorter than count comes back whole.
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) {
        ++i;
        // Skip the continuation bytes of a multi-byte character.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

std::string cell_text(std::string_view text) {
    std::string out;
    // Fast path: text that needs no escaping is copied as it is.
    if (!core::has_control_chars(text) && text.find('\t') == std::string_view::npos)
        return std::string(text);
    std::size_t start = 0;
    // Each tab becomes the two characters ^I, placed between the escaped pieces that lie around
    // it.
    for (std::size_t tab = text.find('\t'); tab != std::string_view::npos;
         tab = text.find('\t', start)) {
        core::append_escaped(out, text.substr(start, tab - start));
        out += "^I";
        start = tab + 1;
    }
    core::append_escaped(out, text.substr(start));
    return out;
}

std::string_view short_channel_state(ChannelState state) {
    // Four states get a shorter name. Every other state is its enum name without the
    // three-character prefix, so CS_EXECUTE becomes EXECUTE.
    switch (state) {
        case ChannelState::CS_SOFT_EXECUTE:
            return "SOFTEX";
        case ChannelState::CS_EXCHANGE_MEDIA:
            return "MEDIA";
        case ChannelState::CS_CONSUME_MEDIA:
            return "CONSUME";
        case ChannelState::CS_REPORTING:
            return "REPORT";
        default:
            return core::channel_state_name(state).substr(3);  // without "CS_"
    }
}

std::string_view state_text(const std::optional<core::CallState>& call_state,
                            const std::optional<ChannelState>& channel_state) {
    // A finishing channel state (hangup, reporting, destroy or none) wins over the call state, so
    // a leg that has hung up shows HANGUP even though it still has a call state.
    if (channel_state &&
        (*channel_state == ChannelState::CS_HANGUP ||
         *channel_state == ChannelState::CS_REPORTING ||
         *channel_state == ChannelState::CS_DESTROY || *channel_state == ChannelState::CS_NONE))
        return short_channel_state(*channel_state);
    if (call_state) return core::call_state_name(*call_state);
    if (channel_state) return short_channel_state(*channel_state);
    return "-";
}

std::array<std::string, kColumnCount> row_cells(const CallRow& row, std::string_view now) {
    // Duration and Age both measure to the hangup time when there is one: an ended row's Duration
    // stops growing, while its Age keeps growing with the table's latest timestamp.
    const std::string& end = row.hung_up_at ? *row.hung_up_at : row.last_seen_at;
    return {
        cell_text(first_chars(row.a_leg, kLegChars)),
        row.b_leg ? cell_text(first_chars(*row.b_leg, kLegChars)) : std::string("-"),
        std::string(kDirectionTexts.name(row.direction)),
        optional_cell(row.caller),
        optional_cell(row.callee),
        std::string(state_text(row.call_state, row.channel_state)),
        format_duration(seconds_between(row.started_at, end)),
        format_age(seconds_between(end, now)),
        optional_cell(row.context),
    };
}

}  // namespace tessly::app
