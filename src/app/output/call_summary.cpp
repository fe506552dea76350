/*
 * Builds the --calls report as a scan sink. seen runs for entries that have a uuid and a session
 * view, and links legs into calls with a union-find over leg indices. matched marks the legs whose
 * entries passed the filter. end reads each call's tracked SessionState and writes one text or
 * JSON row per call, followed by the totals. Legs get indices in order of first appearance, and
 * join keeps the lower index as the root. So each call's root is its earliest leg, and the
 * std::map in end lists calls in that order.
 */
#include "app/output/call_summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>

#include "app/monitor/log_time.h"
#include "app/output/json_entry.h"
#include "app/output/json_writer.h"
#include "app/output/output_sink.h"
#include "core/domain/call_direction.h"
#include "core/domain/hangup_cause.h"
#include "core/message/category.h"
#include "core/session/session_tracker.h"
#include "core/text/control_chars.h"
#include "core/uuid.h"

namespace tessly::app {
namespace {

constexpr std::size_t kUuidShown = 8;
constexpr std::size_t kTopCauses = 5;

// Unknown calls count on neither side of the ASR; only Answered and Failed do.
enum class Outcome { Answered, Failed, Unknown };

// One row of the table, from the A-leg's tracked state and what the scan saw of its legs.
struct CallRow {
    std::optional<std::string> start, answer, end;
    std::optional<std::int64_t> duration, ring;  // seconds
    std::optional<std::string> direction, caller, callee, context, cause, codec;
    std::vector<std::string> legs;  // the A-leg first
    Outcome outcome = Outcome::Unknown;
};

std::optional<std::string> text_of(std::optional<std::string_view> s) {
    if (!s) return std::nullopt;
    return std::string(*s);
}

// A field, else a channel variable, else a second field: the monitor's fallbacks.
std::optional<std::string> first_of(const std::optional<std::string>& field,
                                    const core::SessionState& s, std::string_view variable,
                                    const std::optional<std::string>& fallback) {
    // The tracked field comes first, then the channel variable, then the fallback field. For
    // example, no caller_id_number but a set sip_from_user gives the variable's value.
    if (field) return field;
    if (auto value = s.variables.get(variable)) return std::string(*value);
    return fallback;
}

std::optional<std::int64_t> seconds_between(const std::optional<std::string>& from,
                                            const std::optional<std::string>& to) {
    if (!from || !to) return std::nullopt;
    const auto a = parse_log_time(*from), b = parse_log_time(*to);
    // A missing or unparsable time, or an end before the start, gives no value instead of a
    // negative one.
    if (!a || !b || *b < *a) return std::nullopt;
    return *b - *a;
}

std::string shown(const std::optional<std::string>& s) {
    return s ? core::escape_control_chars(*s) : "-";
}

// "08:00:14" of "2024-03-05 08:00:14.485559"; the whole text when it is not that shape.
std::string clock_of(const std::optional<std::string>& ts) {
    if (!ts) return "-";
    // Characters 11 to 18 of a timestamp at least 19 long are its clock. Shorter text is shown
    // whole, still escaped.
    return core::escape_control_chars(ts->size() >= 19 ? ts->substr(11, 8) : *ts);
}

std::string date_time_of(const std::optional<std::string>& ts) {
    if (!ts) return "-";
    return core::escape_control_chars(ts->size() >= 19 ? ts->substr(0, 19) : *ts);
}

std::string duration_of(std::optional<std::int64_t> seconds) {
    return seconds ? format_duration(*seconds) : "-";
}

void write_optional(JsonWriter& json, std::string_view name, const std::optional<std::string>& s) {
    json.member_or_null(name, s);
}

// The value is written as unsigned. seconds_between never yields a negative value, and acd
// averages such values.
void write_optional(JsonWriter& json, std::string_view name, std::optional<std::int64_t> n) {
    json.key(name);
    if (n)
        json.number(static_cast<std::uint64_t>(*n));
    else
        json.null();
}

std::string_view outcome_name(Outcome o) {
    switch (o) {
        case Outcome::Answered:
            return "answered";
        case Outcome::Failed:
            return "failed";
        default:
            return "unknown";
    }
}

// mod_loopback names the channel a loopback pair was made for: "setting loopback_from_uuid to
// UUID" on the a side, "setting other_loopback_from_uuid on b leg to UUID" on the b side. With
// several pairs of one name up at once, this is the only link of the b side.
std::optional<std::string_view> loopback_peer(std::string_view message) {
    constexpr std::string_view kA = "setting loopback_from_uuid to ";
    constexpr std::string_view kB = "setting other_loopback_from_uuid on b leg to ";
    std::string_view rest;
    if (message.starts_with(kA))
        rest = message.substr(kA.size());
    else if (message.starts_with(kB))
        rest = message.substr(kB.size());
    else
        return std::nullopt;
    // Only a full 36-character UUID right after the prefix counts; anything shorter or malformed
    // is no link.
    if (rest.size() < 36 || !core::is_uuid(rest.substr(0, 36))) return std::nullopt;
    return rest.substr(0, 36);
}

}  // namespace

std::size_t CallSummary::leg_of(std::string_view uuid) {
    // Checks the cached index before hashing; a hit skips both the string copy and the map lookup.
    if (last_ != SIZE_MAX && legs_[last_].uuid == uuid) return last_;
    // A new uuid gets the next index and becomes its own root. A known uuid keeps its first index,
    // so indices follow first appearance.
    auto [it, added] = by_uuid_.try_emplace(std::string(uuid), legs_.size());
    if (added) {
        Leg leg;
        leg.uuid = it->first;
        leg.parent = legs_.size();
        legs_.push_back(std::move(leg));
    }
    return last_ = it->second;
}

std::size_t CallSummary::root(std::size_t leg) {
    while (legs_[leg].parent != leg) {
        // Path halving: each step points the leg at its grandparent, which shortens later searches
        // without recursion.
        legs_[leg].parent = legs_[legs_[leg].parent].parent;
        leg = legs_[leg].parent;
    }
    return leg;
}

void CallSummary::join(std::size_t a, std::size_t b) {
    a = root(a);
    b = root(b);
    if (a == b) return;
    // The leg seen first stays the root: it is the A-leg.
    if (b < a) std::swap(a, b);
    legs_[b].parent = a;
}

void CallSummary::seen(const core::LogEntry& entry, const core::SessionView* view) {
    // Entries without a uuid or a session view say nothing about legs and are skipped.
    if (!entry.uuid || !view) return;
    const std::size_t i = leg_of(*entry.uuid);
    Leg& leg = legs_[i];
    // Set once, from the first ChannelLifecycle entry whose message starts with "New Channel ".
    if (leg.start.empty() && entry.classification.category() == core::Category::ChannelLifecycle &&
        entry.message.starts_with("New Channel "))
        leg.start = entry.timestamp;
    // The first entry whose view shows a hangup cause or an ended session fixes the end; later
    // entries do not move it.
    if (leg.end.empty() && (view->hangup_cause || core::is_ended(*view))) leg.end = entry.timestamp;
    // Once set, outgoing stays true. It is set by an INVITE that this side sent, or by an outbound
    // direction in the view.
    if (!leg.outgoing) {
        const auto* invite = entry.classification.get<core::SipInvitePayload>();
        leg.outgoing = (invite && invite->sending) ||
                       (view->direction && *view->direction == core::CallDirection::Outbound);
    }
    if (const auto peer = loopback_peer(entry.message)) {
        const std::size_t other = leg_of(*peer);  // may move legs_
        join(i, other);
        // leg_of on the peer moved the cache to the peer; resetting it keeps this leg's next entry
        // on the fast path.
        last_ = i;
    }
    // Reads legs_[i] again instead of `leg`, because a push_back in leg_of may have moved the
    // vector. It joins only when the other leg changed, so repeated views of one bridge cost no
    // lookup.
    if (view->other_leg && *view->other_leg != legs_[i].other) {
        legs_[i].other = *view->other_leg;
        const std::size_t other = leg_of(*view->other_leg);  // may move legs_
        join(i, other);
        last_ = i;
    }
}

void CallSummary::matched(const core::LogEntry& entry, const core::SessionView*) {
    // A uuid that seen skipped still gets a leg here, and that leg forms a call of its own.
    if (entry.uuid) legs_[leg_of(*entry.uuid)].matched = true;
}

void CallSummary::end(const ScanEnd& end) {
    // The calls with a matching entry, by their A-leg, in the order the A-legs appeared.
    std::map<std::size_t, std::vector<std::size_t>> calls;
    // The first pass makes one empty member list per root that has any matched leg. The second
    // pass adds every leg under its root, matched or not, in index order, so the A-leg comes
    // first.
    for (std::size_t i = 0; i < legs_.size(); ++i)
        if (legs_[i].matched) calls[root(i)];
    for (std::size_t i = 0; i < legs_.size(); ++i)
        if (auto call = calls.find(root(i)); call != calls.end()) call->second.push_back(i);

    // A leg with no tracked session reads as an empty state, so its fields come out unknown.
    static const core::SessionState kUnknown;
    auto state_of = [&](std::size_t leg) -> const core::SessionState& {
        const core::SessionState* s =
            end.sessions ? end.sessions->session(legs_[leg].uuid) : nullptr;
        return s ? *s : kUnknown;
    };

    std::string text;
    if (!json_)
        text = fmt::format(
            "{:<19} {:<8} {:<8} {:>8} {:>6} {:<8} {:<16} {:<16} {:<10} {:<24} {:>4} {:<6} {}\n",
            "START", "ANSWER", "END", "DURATION", "RING", "DIR", "CALLER", "CALLEE", "CONTEXT",
            "CAUSE", "LEGS", "CODEC", "UUID");
    std::uint64_t answered = 0, failed = 0, unknown = 0, acd_calls = 0;
    std::int64_t acd_total = 0;
    std::map<std::string, std::uint64_t> causes;
    for (const auto& [a, members] : calls) {
        const core::SessionState& s = state_of(a);
        CallRow row;
        if (!legs_[a].start.empty()) row.start = legs_[a].start;
        row.answer = s.answered_at;
        if (!legs_[a].end.empty()) row.end = legs_[a].end;
        // Duration runs from answer to end. Ring runs from start to answer, or to end when the
        // call was never answered: start 08:00:00 and end 08:00:30 without an answer give ring 30
        // and no duration.
        row.duration = seconds_between(row.answer, row.end);
        row.ring = seconds_between(row.start, row.answer ? row.answer : row.end);
        if (s.direction)
            row.direction = std::string(core::call_direction_name(*s.direction));
        else
            row.direction = text_of(s.variables.get("direction"));
        row.caller = first_of(s.caller_id_number, s, "sip_from_user", s.caller);
        row.callee = first_of(s.destination_number, s, "sip_to_user", s.first_destination);
        row.context = s.first_context;
        if (s.hangup_cause) row.cause = std::string(core::hangup_cause_name(*s.hangup_cause));
        for (std::size_t leg : members) {
            row.legs.push_back(legs_[leg].uuid);
            const core::SessionState& ls = state_of(leg);
            // The codec is the first chosen audio codec found among the legs, starting with the
            // A-leg.
            if (!row.codec && ls.audio && ls.audio->chosen) row.codec = ls.audio->chosen->name;
        }
        // An outgoing leg alone in its call has nothing tying it to the call it was dialled for,
        // so it is never counted as Failed.
        const bool orphan = legs_[a].outgoing && members.size() == 1;
        // An answer alone makes a call Answered. Failed also needs both a start and an end, so
        // calls cut by the edges of the scanned logs stay Unknown.
        if (row.answer)
            row.outcome = Outcome::Answered;
        else if (row.start && row.end && !orphan)
            row.outcome = Outcome::Failed;
        answered += row.outcome == Outcome::Answered;
        failed += row.outcome == Outcome::Failed;
        unknown += row.outcome == Outcome::Unknown;
        // The ACD averages only answered calls whose duration is known.
        if (row.outcome == Outcome::Answered && row.duration) {
            ++acd_calls;
            acd_total += *row.duration;
        }
        if (row.cause) ++causes[*row.cause];

        if (json_) {
            // Each call becomes one JSON object on its own line, appended to the same buffer.
            JsonWriter json(text);
            json.begin_object().member("v", kJsonVersion).member("uuid", legs_[a].uuid);
            write_optional(json, "start", row.start);
            write_optional(json, "answer", row.answer);
            write_optional(json, "end", row.end);
            write_optional(json, "duration", row.duration);
            write_optional(json, "ring", row.ring);
            write_optional(json, "direction", row.direction);
            write_optional(json, "caller", row.caller);
            write_optional(json, "callee", row.callee);
            write_optional(json, "context", row.context);
            write_optional(json, "cause", row.cause);
            write_optional(json, "codec", row.codec);
            json.member("outcome", outcome_name(row.outcome));
            json.key("legs").begin_array();
            for (const auto& leg : row.legs) json.string(leg);
            json.end_array().end_object();
            text += '\n';
        } else {
            fmt::format_to(
                std::back_inserter(text),
                "{:<19} {:<8} {:<8} {:>8} {:>6} {:<8} {:<16} {:<16} {:<10} {:<24} {:>4} {:<6} {}\n",
                date_time_of(row.start), clock_of(row.answer), clock_of(row.end),
                duration_of(row.duration), duration_of(row.ring), shown(row.direction),
                shown(row.caller), shown(row.callee), shown(row.context), shown(row.cause),
                row.legs.size(), shown(row.codec),
                std::string_view(legs_[a].uuid).substr(0, kUuidShown));
        }
        // Writes the buffer out once it reaches 65536 bytes, so memory stays bounded on long
        // scans.
        if (text.size() >= 1 << 16) {
            out_.write(text);
            text.clear();
        }
    }

    // The most frequent causes first, equal counts by name.
    std::vector<std::pair<std::string, std::uint64_t>> top(causes.begin(), causes.end());
    // std::map already orders the causes by name, and the stable sort by descending count keeps
    // that order among equal counts.
    std::stable_sort(top.begin(), top.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    if (top.size() > kTopCauses) top.resize(kTopCauses);
    // ASR is answered / (answered + failed) in percent, leaving unknown calls out: 3 answered and
    // 1 failed give 75.0%. With no known calls there is no ASR rather than a division by zero.
    const std::uint64_t known = answered + failed;
    const std::optional<double> asr =
        known ? std::optional<double>(100.0 * static_cast<double>(answered) /
                                      static_cast<double>(known))
              : std::nullopt;
    // The ACD is in whole seconds, truncated: 100 s over 3 calls gives 33.
    const std::optional<std::int64_t> acd =
        acd_calls ? std::optional<std::int64_t>(acd_total / static_cast<std::int64_t>(acd_calls))
                  : std::nullopt;

    // In JSON the totals are one more object on the same output, marked by "totals": true, and
    // nothing goes to notes.
    if (json_) {
        JsonWriter json(text);
        json.begin_object()
            .member("v", kJsonVersion)
            .member("totals", true)
            .member("calls", std::uint64_t{calls.size()})
            .member("answered", answered)
            .member("failed", failed)
            .member("unknown", unknown);
        json.key("asr");
        if (asr)
            json.number(*asr);
        else
            json.null();
        write_optional(json, "acd", acd);
        json.key("causes").begin_array();
        for (const auto& [cause, count] : top)
            json.begin_object().member("cause", cause).member("count", count).end_object();
        json.end_array().end_object();
        text += '\n';
        out_.write(text);
        out_.flush();
        return;
    }
    // The table is written and flushed before the totals go to the separate notes stream.
    out_.write(text);
    out_.flush();
    std::string totals = fmt::format("{} calls, {} answered, {} failed, {} unknown\n", calls.size(),
                                     answered, failed, unknown);
    totals += fmt::format("ASR {}, ACD {}\n", asr ? fmt::format("{:.1f}%", *asr) : "-",
                          acd ? format_duration(*acd) : "-");
    if (!top.empty()) {
        totals += "hangup causes:";
        for (std::size_t i = 0; i < top.size(); ++i)
            totals += fmt::format("{} {} {}", i ? "," : "", top[i].first, top[i].second);
        totals += '\n';
    }
    notes_ << totals;
}

}  // namespace tessly::app
