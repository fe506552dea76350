#include "core/fields/field_span.h"

#include <algorithm>
#include <functional>

#include "core/fields/ip_address.h"
#include "core/fields/processing.h"
#include "core/line.h"
#include "core/message/classify.h"
#include "core/message/shapes.h"
#include "core/text/ascii.h"
#include "core/uuid.h"

namespace tessly::core {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Appends a span member by member: a FieldSpan built first and then copied is
// read back in wide loads right after its narrow stores (the optional's flag),
// and that stall was most of the cost of a span.
void push_span(std::vector<FieldSpan>& out, SpanOrigin origin, std::size_t start, std::size_t end,
               SpanKind kind) {
    FieldSpan& span = out.emplace_back();
    span.origin = origin;
    span.start = start;
    span.end = end;
    span.kind = kind;
}

// The IP address of a channel's host part: "10.0.0.1", "10.0.0.1:5060",
// "[::1]:5060", "2001:db8::1".
std::optional<std::string_view> host_address(std::string_view h) {
    if (h.starts_with('[')) {
        std::size_t close = h.find(']', 1);
        if (close != npos && is_ipv6_address(h.substr(1, close - 1))) return h.substr(1, close - 1);
        return std::nullopt;
    }
    // The usual dotted quad, with or without a port, is settled by its leading
    // digits and dots: an IPv6 text has no dot before a colon.
    std::size_t k = 0;
    bool dot = false;
    for (; k < h.size() && ((h[k] >= '0' && h[k] <= '9') || h[k] == '.'); ++k) dot |= h[k] == '.';
    if (dot && (k == h.size() || (h[k] == ':' && h.find(':', k + 1) == npos))) {
        const std::string_view quad = h.substr(0, k);
        if (is_ipv4_address(quad)) return quad;
        return std::nullopt;
    }
    if (dot && h[k] == ':') return std::nullopt;  // a second colon: no address, no port
    if (is_ip_address(h)) return h;
    if (std::size_t colon = h.rfind(':'); colon != npos) {
        std::string_view before = h.substr(0, colon);
        if (is_ipv4_address(before)) return before;
    }
    return std::nullopt;
}

}  // namespace

// Collects the spans of one message text into `out`, as ranges of that text
// shifted by `shift` (the message's offset in its line).
class SpanFinder {
  public:
    SpanFinder(std::string_view m, SpanOrigin origin, std::size_t shift,
               std::vector<FieldSpan>& out, SpanMemo* memo = nullptr)
        : m_(m), origin_(origin), shift_(shift), out_(out), first_(out.size()), memo_(memo) {}

    // `v` is the message's classification; for the categories whose spans
    // need no more than the category (see `needs_view`) only that is read.
    void find(const MessageView& v) {
        find_by_category(v);
        find_uuids_in_message();
    }

  private:
    void add(std::size_t start, std::size_t end, SpanKind kind) {
        push_span(out_, origin_, start + shift_, end + shift_, kind);
    }

    // A span over `piece`, a non-empty view into the message.
    void add(std::string_view piece, SpanKind kind) {
        if (piece.empty()) return;
        const char* base = m_.data();
        if (std::less<const char*>()(piece.data(), base) ||
            std::less<const char*>()(base + m_.size(), piece.data() + piece.size())) {
            return;  // not a view into this message
        }
        std::size_t start = static_cast<std::size_t>(piece.data() - base);
        add(start, start + piece.size(), kind);
    }

    // A channel name, and the IP address after its last "@" when it has one:
    // sofia/internal/1000@10.0.0.1:5060, ...@[::1]:5060, ...@2001:db8::1.
    void channel(std::string_view c) {
        if (c.empty()) return;
        if (auto ip = channel_address(c)) add(*ip, SpanKind::IpAddr);
        add(c, SpanKind::ChannelName);
    }

    // The address after the last "@" of a channel name, remembered for the
    // next text when there is a memo.
    std::optional<std::string_view> channel_address(std::string_view c) {
        if (memo_ && c == memo_->channel_) {
            if (memo_->address_end_ == 0) return std::nullopt;
            return c.substr(memo_->address_start_, memo_->address_end_ - memo_->address_start_);
        }
        std::optional<std::string_view> ip;
        if (std::size_t at = c.rfind('@'); at != npos) ip = host_address(c.substr(at + 1));
        if (memo_) {
            memo_->channel_.assign(c);
            memo_->address_start_ = ip ? static_cast<std::size_t>(ip->data() - c.data()) : 0;
            memo_->address_end_ = ip ? memo_->address_start_ + ip->size() : 0;
        }
        return ip;
    }

    // "(<channel>) ..." or a "sofia/..." / "loopback/..." prefixed message.
    bool prefixed_channel() {
        if (auto prefix = channel_prefix_shape(m_)) {
            channel(prefix->channel);
            return true;
        }
        if (m_.starts_with('(')) {
            std::size_t close = m_.find(')');
            if (close != npos && close > 1) {
                channel(m_.substr(1, close - 1));
                return true;
            }
        }
        return false;
    }

    void find_by_category(const MessageView& v) {
        switch (v.category) {
            case Category::Execute:
                channel(v.channel);
                break;
            case Category::Dialplan:
                dialplan(v);
                break;
            case Category::ChannelField:
                channel_field(v);
                break;
            case Category::Variable:
                variable(v);
                break;
            case Category::StateChange:
            case Category::Media:
                prefixed_channel();
                break;
            case Category::ChannelLifecycle:
                if (prefixed_channel()) break;
                if (auto name = hangup_shape(m_)) {
                    channel(*name);
                } else if (auto created = new_channel_shape(m_)) {
                    channel(*created);
                }
                break;
            case Category::SipInvite:
                sip_invite();
                break;
            default:
                break;
        }
    }

    void dialplan(const MessageView& v) {
        if (m_.starts_with("Dialplan: ") || m_.starts_with("Chatplan: ")) {
            channel(v.channel);
            if (auto regex = regex_condition_shape(v.text); regex && !regex->value.empty()) {
                add(regex->value, variable_span_kind(regex->field));
            }
            return;
        }
        if (auto p = parse_processing(m_)) {
            if (p->caller_name)
                add(p->caller_name->start, p->caller_name->end, SpanKind::CallerIdName);
            if (p->caller_number) {
                add(p->caller_number->start, p->caller_number->end, SpanKind::CallerIdNumber);
            }
            if (p->destination.end > p->destination.start) {
                add(p->destination.start, p->destination.end, SpanKind::DestinationNumber);
            }
        }
    }

    void channel_field(const MessageView& v) {
        if (v.value.empty()) return;
        if (v.name == "Channel-Name") {
            channel(v.value);
        } else if (v.name == "Caller-Caller-ID-Name") {
            add(v.value, SpanKind::CallerIdName);
        } else if (v.name == "Caller-Caller-ID-Number") {
            add(v.value, SpanKind::CallerIdNumber);
        } else if (v.name == "Caller-Destination-Number") {
            add(v.value, SpanKind::DestinationNumber);
        } else {
            add(v.value, SpanKind::VariableValue);
        }
    }

    // The kind of a classified variable. A bare name stands for "variable_"
    // followed by it, and variable_span_kind removes that prefix once.
    static SpanKind kind_of(const MessageView& v) {
        if (!v.name_is_bare) return variable_span_kind(v.name);
        if (v.name.size() > 8 && v.name.starts_with("variable_")) return SpanKind::VariableValue;
        return variable_span_kind(v.name);
    }

    void variable(const MessageView& v) {
        const SpanKind kind = kind_of(v);
        if (m_.starts_with("variable_")) {
            if (auto field = field_shape(m_)) add(field->value, kind);
            return;
        }
        if (auto prefix = channel_prefix_shape(m_)) {
            if (prefix->rest.starts_with("EXPORTING[") ||
                prefix->rest.starts_with("setting variable [")) {
                channel(prefix->channel);
                if (auto a = assignment_shape(prefix->rest)) add(a->value, kind);
                return;
            }
        }
        if (m_.starts_with("SET ") || m_.starts_with("EXPORT ") || m_.starts_with("PUSH ") ||
            m_.starts_with("UNSHIFT ")) {
            if (auto a = assignment_shape(m_)) {
                if (a->channel) channel(*a->channel);
                add(a->value, kind);
            }
            return;
        }
        constexpr std::string_view kSetVariable = "CoreSession::setVariable(";
        if (m_.starts_with(kSetVariable) && m_.ends_with(')') && m_.size() > kSetVariable.size()) {
            std::size_t comma = m_.find(", ", kSetVariable.size());
            if (comma != npos && comma + 2 < m_.size() - 1) add(comma + 2, m_.size() - 1, kind);
            return;
        }
        if (m_.starts_with("set variable ")) {
            std::size_t eq = m_.find('=', 13);
            if (eq != npos && eq + 1 < m_.size()) add(eq + 1, m_.size(), kind);
        }
    }

    void sip_invite() {
        auto prefix = channel_prefix_shape(m_);
        if (!prefix) return;
        channel(prefix->channel);
        const std::string_view rest = prefix->rest;
        const bool receiving = rest.starts_with("receiving invite");
        if (!receiving && !rest.starts_with("sending invite")) return;
        if (auto call_id = sip_invite_shape(prefix->channel, rest).call_id) {
            add(*call_id, SpanKind::CallId);
        }
        if (!receiving) return;
        constexpr std::string_view kFrom = "receiving invite from ";
        std::size_t from = rest.find(kFrom);
        if (from == npos) return;
        std::size_t b = from + kFrom.size();
        while (b < rest.size() && is_ascii_space(rest[b])) ++b;
        std::size_t e = b;
        while (e < rest.size() && !is_ascii_space(rest[e])) ++e;
        std::string_view word = rest.substr(b, e - b);
        std::string_view address = word;
        if (std::size_t close = word.find(']'); word.starts_with('[') && close != npos) {
            address = word.substr(1, close - 1);
        } else if (std::size_t colon = word.rfind(':'); colon != npos) {
            address = word.substr(0, colon);
        }
        if (is_ip_address(address)) add(address, SpanKind::IpAddr);
    }

    // UUIDs anywhere in the message, except inside a span of call data found
    // above (a UUID in a channel name is part of the name); a UUID that is a
    // variable's whole value counts as both.
    void find_uuids_in_message() {
        if (m_.size() <= 35) return;
        const std::size_t category_end = out_.size();
        for (const UuidHit& hit : find_uuids(m_)) {
            const std::size_t s = hit.offset + shift_;
            const std::size_t e = s + kUuidLength;
            bool covered = false;
            for (std::size_t k = first_; k < category_end && !covered; ++k) {
                const FieldSpan& f = out_[k];
                covered = f.kind != SpanKind::VariableValue && f.start < e && f.end > s;
            }
            if (!covered) add(hit.offset, hit.offset + kUuidLength, SpanKind::Uuid);
        }
    }

    std::string_view m_;
    SpanOrigin origin_;
    std::size_t shift_;
    std::vector<FieldSpan>& out_;
    std::size_t first_;
    SpanMemo* memo_;
};

namespace {

bool span_before(const FieldSpan& a, const FieldSpan& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end > b.end;
    return span_kind_rank(a.kind) < span_kind_rank(b.kind);
}

// A text holds a handful of spans, mostly found in order already: a stable
// insertion sort in place does that without the buffer std::stable_sort takes.
void sort_spans(std::vector<FieldSpan>& spans, std::size_t from) {
    const auto first = spans.begin() + static_cast<std::ptrdiff_t>(from);
    if (spans.end() - first > 32) {
        std::stable_sort(first, spans.end(), span_before);
        return;
    }
    if (first == spans.end()) return;
    for (auto i = first + 1; i != spans.end(); ++i) {
        if (!span_before(*i, *(i - 1))) continue;
        FieldSpan moving = *i;
        auto j = i;
        for (; j != first && span_before(moving, *(j - 1)); --j) *j = *(j - 1);
        *j = moving;
    }
}

// Whether the spans of a message of this category are read from its
// classification's views (the rest look at the text, or find only UUIDs).
bool needs_view(Category category) {
    switch (category) {
        case Category::Execute:
        case Category::Dialplan:
        case Category::ChannelField:
        case Category::Variable:
            return true;
        default:
            return false;
    }
}

// The classification the finder needs of `message`, known to be of `category`.
MessageView view_of(std::string_view message, Category category) {
    if (needs_view(category)) return classify_view(message);
    MessageView v;
    v.category = category;
    return v;
}

// An SDP body line ("v=0", "a=rtpmap:0 PCMU/8000"): a lower-case letter, "="
// and no ": ". Many attached lines of a debug log are such lines, and
// classify_view gives none of them a category with call data: every category
// that has some is announced by a prefix whose second byte is not "=", a
// leading "(" or a "sofia/" or "loopback/" channel, except a CHANNEL_DATA
// field, which needs ": ". So --stats does not classify them; entry_spans
// still does, and the tests hold the two to the same spans.
bool sdp_body_line(std::string_view m) {
    return m.size() >= 2 && m[0] >= 'a' && m[0] <= 'z' && m[1] == '=' && m.find(": ") == npos;
}

// A line split where its message starts, as parse_line splits it.
struct SplitLine {
    std::string_view message;
    std::size_t offset;  // of the message in the line; the line's length when it has none
    bool uuid_first;     // a channel UUID opens the line
};

SplitLine split_line(std::string_view line, bool quick) {
    // Most attached lines are "<uuid> <message>" without a timestamp; with
    // `quick` those are split here without building a LogLine for each.
    constexpr std::size_t kAfterUuid = kUuidLength + 1;
    if (quick && uuid_at(line, 0) && !(year_at(line, kAfterUuid) && line.size() >= 42)) {
        return {line.substr(kAfterUuid), kAfterUuid, true};
    }
    const LogLine parsed = parse_line(line);
    std::size_t offset = line.size();
    if (!parsed.message.empty())
        offset = static_cast<std::size_t>(parsed.message.data() - line.data());
    return {parsed.message, offset, parsed.uuid && parsed.uuid->data() == line.data()};
}

// With a memo (collect_entry_spans) the common lines take the quick split and
// SDP body lines are not classified; entry_spans takes the long way, and the
// tests compare the two.
void find_line_spans(std::string_view line, std::uint32_t index, std::vector<FieldSpan>& out,
                     SpanMemo* memo) {
    const SplitLine split = split_line(line, memo != nullptr);
    const std::string_view m = split.message;
    const std::size_t offset = split.offset;
    SpanFinder finder(m, index, offset, out, memo);
    if (memo != nullptr && sdp_body_line(m)) {
        finder.find(MessageView{});  // general: UUIDs only
    } else {
        finder.find(classify_view(m));
    }
    // UUIDs before the message; one that opens the line was already read as
    // the channel UUID, so the search goes on after it.
    std::size_t from = 0;
    if (split.uuid_first) {
        push_span(out, index, 0, kUuidLength, SpanKind::Uuid);
        from = kUuidLength;
    }
    for (const UuidHit& hit : find_uuids(line.substr(from, offset - from))) {
        const std::size_t start = from + hit.offset;
        push_span(out, index, start, start + kUuidLength, SpanKind::Uuid);
    }
}

}  // namespace

void append_message_spans(std::string_view message, std::vector<FieldSpan>& out) {
    const std::size_t from = out.size();
    SpanFinder(message, std::nullopt, 0, out).find(classify_view(message));
    sort_spans(out, from);
}

void append_line_spans(std::string_view line, std::uint32_t index, std::vector<FieldSpan>& out) {
    const std::size_t from = out.size();
    find_line_spans(line, index, out, nullptr);
    sort_spans(out, from);
}

std::vector<FieldSpan> message_spans(std::string_view message) {
    std::vector<FieldSpan> out;
    append_message_spans(message, out);
    return out;
}

std::vector<FieldSpan> entry_spans(const LogEntry& entry) {
    std::vector<FieldSpan> out;
    append_message_spans(entry.message, out);
    std::uint32_t index = 0;
    for (std::string_view line : entry.attached) append_line_spans(line, index++, out);
    return out;
}

void collect_entry_spans(const LogEntry& entry, std::vector<FieldSpan>& out, SpanMemo& memo) {
    const std::string_view message = entry.message;
    SpanFinder(message, std::nullopt, 0, out, &memo)
        .find(view_of(message, entry.classification.category()));
    std::uint32_t index = 0;
    for (std::string_view line : entry.attached) find_line_spans(line, index++, out, &memo);
}

std::vector<FieldSpan> line_spans(std::string_view line, std::uint32_t index) {
    std::vector<FieldSpan> out;
    append_line_spans(line, index, out);
    return out;
}

}  // namespace tessly::core
