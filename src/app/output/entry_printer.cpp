#include "app/output/entry_printer.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/output/color.h"
#include "app/output/output_sink.h"
#include "core/domain/array_value.h"
#include "core/domain/channel_state.h"
#include "core/domain/dial_string.h"
#include "core/sdp/sdp_summary.h"
#include "core/text/char_boundary.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

using core::LogEntry;

constexpr std::string_view kIndent = "         ";  // nine blanks under the entry line
constexpr std::size_t kMaxArrayItems = 4000;

// Text from the log or the file system with its control characters made visible (an ESC in a
// caller name must not reach the terminal): `text` itself when it has none, as nearly all text
// has, else the escaped copy kept in `storage`.
std::string_view visible(std::string_view text, std::string& storage) {
    if (!core::has_control_chars(text)) return text;
    storage = core::escape_control_chars(text);
    return storage;
}

// One of the palette's own escape sequences among the parts of a line: written as it is.
struct Code {
    std::string_view text;
};

// A CHANNEL_DATA value that ran over several log lines: the entry stream joined them with
// line feeds, which stay; every other control character is made visible.
struct MultiLine {
    std::string_view text;
};

// "2024-03-05 14:07:09.123456" shows as "14:07:09.123456". Text that only looks like a
// timestamp is cut where a character starts.
std::string_view time_text(std::string_view timestamp) {
    return timestamp.size() > 10 ? core::from_char_boundary(timestamp, 11) : timestamp;
}

// Appends `text` right-aligned in `width` columns, as fmt's "{:>N}" does. Nearly every column
// text is ASCII, one column per byte, and is padded here; any other is left to fmt, which
// counts the columns of its characters.
void append_right_aligned(std::string& out, std::string_view text, std::size_t width) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        fmt::format_to(std::back_inserter(out), "{:>{}}", text, width);
        return;
    }
    if (text.size() < width) out.append(width - text.size(), ' ');
    out += text;
}

// "Dialplan: sofia/internal/1000@x parsing [...]" splits after the channel
// name: the head goes on the entry line, the tail is a trace step.
struct DialplanSplit {
    std::string_view head, tail;
};
std::optional<DialplanSplit> dialplan_split(std::string_view text) {
    if (!text.starts_with("Dialplan: ") && !text.starts_with("Chatplan: ")) return std::nullopt;
    const auto blank = text.find(' ', 10);
    if (blank == std::string_view::npos) return std::nullopt;
    return DialplanSplit{text.substr(0, blank), text.substr(blank + 1)};
}

class EntryRenderer {
  public:
    EntryRenderer(std::string& out, const PrintOptions& options, const LogEntry& entry,
                  const core::SessionView* view, std::uint64_t first_line)
        : out_(out),
          options_(options),
          palette_(Palette::choose(options.color)),
          entry_(entry),
          view_(view),
          first_line_(first_line) {}

    void render() {
        const bool list = lists_attached_lines();
        const auto split = list ? dialplan_split(entry_.message) : std::nullopt;
        entry_line(split ? split->head : std::string_view(entry_.message));
        if (options_.blocks && entry_.block) expand_block();
        if (options_.blocks) dial_string_breakdown();
        if (options_.session && view_) session_annotation();
        for (const auto& w : entry_.warnings)
            line(palette_.warn_color(), "    WARN ", core::display(w));
        const std::uint64_t attached = entry_.attached.size() + entry_.attached.more();
        if (list) {
            if (split) listed_line(split->tail);
            for (std::string_view l : entry_.attached) listed_line(l);
        } else if (attached > 0 && !(options_.blocks && entry_.block)) {
            line(palette_.dim(), kIndent, fmt::format("({} attached lines)", attached));
            return;
        }
        // The lines the entry did not keep (past AttachedLimit) are never passed over silently.
        if (entry_.attached.more() > 0)
            line(palette_.dim(), kIndent,
                 fmt::format("\u2026 {} more attached lines", entry_.attached.more()));
    }

  private:
    bool lists_attached_lines() const {
        return entry_.attached.size() == 1 ||
               (options_.blocks && !entry_.block && !entry_.attached.empty());
    }

    // One output line: colour, texts, reset, line feed. Every text part may come from the log,
    // so its control characters are made visible; `Code` parts are the palette's own.
    template <typename... Parts>
    void line(std::string_view color, const Parts&... parts) {
        out_ += color;
        (append_part(parts), ...);
        out_ += palette_.reset();
        out_ += '\n';
    }

    void append_part(Code code) { out_ += code.text; }
    void append_part(MultiLine value) {
        std::string_view rest = value.text;
        for (auto feed = rest.find('\n'); feed != std::string_view::npos; feed = rest.find('\n')) {
            append_part(rest.substr(0, feed));
            out_ += '\n';
            rest.remove_prefix(feed + 1);
        }
        append_part(rest);
    }
    void append_part(std::string_view text) {
        if (core::has_control_chars(text))
            core::append_escaped(out_, text);
        else
            out_ += text;
    }

    void entry_line(std::string_view message) {
        const auto level_color = palette_.level_color(entry_.level);
        const std::string_view level = entry_.level ? core::level_name(*entry_.level) : "-";
        if (options_.line_numbers)
            fmt::format_to(std::back_inserter(out_), "{}L{:>6} ", level_color,
                           entry_.line_number - first_line_ + 1);
        // The UUID column holds nothing but a UUID's hexadecimal digits and dashes.
        std::string uuid;
        if (entry_.uuid)
            uuid = palette_.uuid_color(*entry_.uuid);
        else
            uuid = fmt::format("{}-{}", palette_.dim(), palette_.reset());
        std::string time_storage, display_storage, message_storage;
        const std::string display = core::display(entry_.classification, entry_.message);
        const Colored text = palette_.color_uuids(visible(message, message_storage), level_color);
        // Written for every entry shown: appended piece by piece rather than formatted.
        out_ += level_color;
        append_right_aligned(out_, visible(time_text(entry_.timestamp), time_storage), 15);
        out_ += ' ';
        append_right_aligned(out_, level, 7);
        out_ += palette_.reset();
        out_ += ' ';
        out_ += uuid;
        out_ += ' ';
        out_ += level_color;
        out_ += '[';
        out_ += visible(display, display_storage);
        out_ += ']';
        out_ += palette_.reset();
        out_ += ' ';
        out_ += level_color;
        out_ += text.text();
        out_ += palette_.reset();
        out_ += '\n';
    }

    void expand_block() {
        if (const auto* cd = std::get_if<core::ChannelDataBlock>(&*entry_.block)) {
            for (const auto& [name, value] : cd->fields)
                line(palette_.block_green(), kIndent, "field  ", name, ": ", MultiLine{value});
            for (const auto& [name, value] : cd->variables)
                line(palette_.block_green(), kIndent, "var    ", name, ": ", MultiLine{value});
        } else if (const auto* sdp = std::get_if<core::SdpBlock>(&*entry_.block)) {
            line(palette_.block_bright(), kIndent, "sdp    ",
                 core::sdp_direction_name(sdp->direction),
                 fmt::format(" ({} lines)", sdp->lines.size()));
            if (const auto summary = core::parse_sdp_block(*sdp))
                for (const auto& s : core::sdp_summary_lines(*summary))
                    line(palette_.block_bright(), kIndent, "sdp    ", s);
            for (const auto& l : sdp->lines) line(palette_.block_bright(), kIndent, "sdp    ", l);
        } else if (const auto* codec = std::get_if<core::CodecNegotiationBlock>(&*entry_.block)) {
            line(palette_.block_yellow(), kIndent, "codec  ", core::media_kind_name(codec->media),
                 fmt::format(": {} comparisons, {} matched, {} near", codec->comparisons.size(),
                             codec->matches.size(), codec->near_matches.size()));
            for (const auto& c : codec->comparisons)
                line(palette_.block_yellow(), kIndent, "codec  ", core::display(c.first), "  vs  ",
                     core::display(c.second));
            for (const auto& m : codec->matches)
                line(palette_.block_yellow(), kIndent, "codec  MATCH ", core::display(m));
            for (const auto& m : codec->near_matches)
                line(palette_.block_yellow(), kIndent, "codec  NEAR  ", core::display(m));
        }
    }

    void dial_string_breakdown() {
        const auto* execute = entry_.classification.get<core::ExecutePayload>();
        if (!execute) return;
        const std::string_view application = execute->application.of(entry_.message);
        if (application != "bridge" && application != "att_xfer") return;
        const auto dial = core::parse_dial_string(execute->arguments.of(entry_.message));
        if (!dial) return;
        for (const auto& v : dial->variables) {
            const auto items = core::parse_array_value(v.value);
            if (items && items->size() >= 2 && items->size() <= kMaxArrayItems) {
                line(palette_.dial_color(), kIndent, "dial   ", v.name,
                     fmt::format(": ({} entries)", items->size()));
                for (auto item : *items) line(palette_.dim(), kIndent, "dial     ", item);
            } else {
                line(palette_.dial_color(), kIndent, "dial   ", v.name, ": ", Code{palette_.dim()},
                     v.value);
            }
        }
        const auto groups = dial->groups.size();
        for (std::size_t g = 0; g < groups; ++g) {
            const auto legs = dial->groups[g].legs.size();
            std::string label;
            if (groups == 1)
                label = legs == 1 ? "endpoint" : fmt::format("endpoints ({} simultaneous)", legs);
            else
                label = fmt::format("failover {} of {}", g + 1, groups) +
                        (legs > 1 ? fmt::format(" ({} simultaneous)", legs) : "");
            line(palette_.dial_color(), kIndent, "dial   ", label);
            for (const auto& leg : dial->groups[g].legs) {
                std::string ext;
                if (auto presence = core::find_dial_variable(leg.variables, "presence_id"))
                    ext = "ext=" + std::string(presence->substr(0, presence->find('@'))) + " ";
                line(palette_.dim(), kIndent, "dial     ", ext, core::render_endpoint(leg));
            }
        }
    }

    void session_annotation() {
        std::vector<std::string> parts;
        const auto& v = *view_;
        if (v.context) parts.push_back("ctx=" + *v.context);
        if (v.first_destination) parts.push_back("dest=" + *v.first_destination);
        if (v.channel_state)
            parts.push_back("state=" + std::string(core::channel_state_name(*v.channel_state)));
        if (v.channel_name) parts.push_back("ch=" + *v.channel_name);
        if (v.conference) {
            parts.push_back("conf=" + v.conference->name);
            if (v.conference->member_id)
                parts.push_back("member=" + std::to_string(*v.conference->member_id));
        }
        if (parts.empty()) return;
        line(palette_.dim(), kIndent, "session ", fmt::format("{}", fmt::join(parts, " ")));
    }

    // An attached line as listed: without the entry's UUID prefix and its
    // blank, a dialplan step without its "Dialplan: channel" head. An entry
    // without a UUID has the empty prefix, so one leading blank goes (the
    // indented startup banner lines under a system line).
    void listed_line(std::string_view text) {
        const std::string_view uuid =
            entry_.uuid ? std::string_view(*entry_.uuid) : std::string_view();
        if (text.starts_with(uuid) && text.size() > uuid.size() && text[uuid.size()] == ' ')
            text.remove_prefix(uuid.size() + 1);
        if (auto split = dialplan_split(text)) text = split->tail;
        attached_line(text);
    }

    void attached_line(std::string_view text) {
        std::string storage;
        const Colored uuids = palette_.color_uuids(visible(text, storage), palette_.dim());
        const Colored marked = palette_.color_markers(uuids.text(), palette_.dim());
        out_ += palette_.dim();
        out_ += kIndent;
        out_ += marked.text();
        out_ += palette_.reset();
        out_ += '\n';
    }

    std::string& out_;
    const PrintOptions& options_;
    const Palette& palette_;
    const LogEntry& entry_;
    const core::SessionView* view_;
    std::uint64_t first_line_;
};

}  // namespace

void render_entry(std::string& out, const PrintOptions& options, const LogEntry& entry,
                  const core::SessionView* view, std::uint64_t first_line) {
    EntryRenderer(out, options, entry, view, first_line).render();
}

void render_marker(std::string& out, const PrintOptions& options, std::string_view text) {
    const Palette& palette = Palette::choose(options.color);
    out += palette.dim();
    out += "── ";
    if (core::has_control_chars(text))
        core::append_escaped(out, text);
    else
        out += text;
    out += palette.reset();
    out += '\n';
}

void print_entry(const PrintOptions& options, OutputSink& sink, const LogEntry& entry,
                 const core::SessionView* view) {
    std::string text;
    render_entry(text, options, entry, view);
    sink.write(text);
}

}  // namespace tessly::app
