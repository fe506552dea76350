/*
 * Turns the filter arguments into a verdict per entry. `build` validates the level, categories,
 * regex and date bounds in `checked`, which throws UsageError, and then compiles the UUID needles,
 * fixed string and codecs. `decide` applies the base tests (level, category, codec, date), then
 * the UUID requirement, then the patterns. With `explain` set, it names where a pattern lies
 * outside the searched scope. `gate` and `probe` hand the same needles to the entry reader as
 * line-level tests.
 */
#include "app/query/entry_filter.h"

#include <fmt/core.h>

#include <algorithm>
#include <ostream>

#include "app/error.h"
#include "app/files/date_range.h"
#include "core/sdp/sdp_summary.h"
#include "core/text/ascii.h"
#include "core/text/control_chars.h"

namespace tessly::app {
namespace {

// Throws a usage error holding the message and, when given, a second line listing the valid
// values.
[[noreturn]] void invalid(std::string message, std::string valid_values = {}) {
    std::vector<std::string> lines{std::move(message)};
    if (!valid_values.empty()) lines.push_back(std::move(valid_values));
    throw UsageError(std::move(lines));
}

// Comma-separated names of every category, used in the invalid-category message.
std::string category_list() {
    std::string names;
    for (auto c : core::all_categories()) {
        if (!names.empty()) names += ", ";
        names += core::category_name(c);
    }
    return names;
}

std::shared_ptr<const NeedleMatcher> compile_needles(const std::vector<std::string>& values,
                                                     std::string& error) {
    auto built = NeedleMatcher::build(values);
    // `build` yields either a matcher or an error text; on error this returns null and fills
    // `error`.
    if (auto* e = std::get_if<std::string>(&built)) {
        error = fmt::format("cannot build a matcher for {} pattern(s): {}", values.size(), *e);
        return nullptr;
    }
    return std::make_shared<const NeedleMatcher>(std::move(std::get<NeedleMatcher>(built)));
}

}  // namespace

// Turns a timestamp into a key that sorts like the time: "YYYY-MM-DD hh:mm:ss.fff" gives
// "YYYY-MM-DD-hh-mm-ss".
std::string entry_date_key(std::string_view t) {
    auto starts_char = [&](std::size_t i) {
        // True when byte i is not a UTF-8 continuation byte, so cutting there never splits a
        // character.
        return (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80;
    };
    // Fast path: the date and time sit at fixed places, the cuts at 10, 11 and 19 fall on
    // character starts, and anything after the seconds is dropped.
    if (t.size() >= 19 && starts_char(10) && starts_char(11) &&
        (t.size() == 19 || starts_char(19))) {
        std::string key(t.substr(0, 10));
        key += '-';
        for (char c : t.substr(11, 8)) key += c == ':' ? '-' : c;
        return key;
    }
    // Otherwise every space, ':' and 'T' becomes '-' and trailing dashes go, so "YYYY-MM-DDThh"
    // gives "YYYY-MM-DD-hh".
    std::string key(t);
    for (char& c : key)
        if (c == ' ' || c == ':' || c == 'T') c = '-';
    while (!key.empty() && key.back() == '-') key.pop_back();
    return key;
}

EntryFilter EntryFilter::build(const FilterArgs& args) {
    EntryFilter f = checked(args, std::nullopt, std::nullopt);
    f.compile_matchers(args);
    return f;
}

EntryFilter EntryFilter::build(const FilterArgs& args, const std::optional<std::string>& from,
                               const std::optional<std::string>& until, std::ostream& notes) {
    EntryFilter f = checked(args, from, until);
    // Keys compare as strings; an empty range is only noted, never rejected.
    if (f.from_key_ && f.until_key_ && *f.from_key_ > *f.until_key_)
        notes << "note: --from is later than --until, so the date range is empty\n";
    f.compile_matchers(args);
    return f;
}

EntryFilter EntryFilter::checked(const FilterArgs& args, const std::optional<std::string>& from,
                                 const std::optional<std::string>& until) {
    EntryFilter f;
    if (args.level) {
        f.min_level_ = core::parse_level(*args.level);
        // An unknown level name is a usage error that lists the valid levels.
        if (!f.min_level_)
            invalid("invalid log level: " + *args.level,
                    "valid levels: " + std::string(core::level_names()));
    }
    for (const auto& name : args.category) {
        const auto c = core::parse_category(name);
        if (!c) invalid("invalid category: " + name, "valid categories: " + category_list());
        f.categories_.push_back(*c);
    }
    if (args.grep)
        if (auto error = f.patterns_.set_regex(*args.grep)) invalid("invalid regex: " + *error);
    // Both bounds are validated before either key is built.
    for (const auto& bound : {from, until})
        if (bound && !is_valid_bound(*bound)) invalid(invalid_bound_message(*bound));
    // Each bound is keyed for its side, so entries are compared with `entry_date_key` keys against
    // both.
    if (from) f.from_key_ = bound_key(*from, BoundSide::Lower);
    if (until) f.until_key_ = bound_key(*until, BoundSide::Upper);
    return f;
}

void EntryFilter::compile_matchers(const FilterArgs& args) {
    std::optional<std::string> error;
    // The first error stops the later compile steps; codecs are lowercased regardless.
    if (!args.uuid.empty()) error = set_uuids(args.uuid);
    if (!error && args.fgrep) error = patterns_.set_fixed(*args.fgrep);
    // Stored lowercased so `codec_test` can match ASCII-case-insensitively by substring.
    for (const auto& codec : args.codec) codecs_.push_back(core::to_ascii_lower(codec));
    // The probe is built after both the regex and the fixed string are set.
    if (!error) error = patterns_.build_probe();
    if (error) invalid("tessly: " + *error);
    match_blocks_ = args.match_blocks;
}

std::optional<std::string> EntryFilter::set_fixed_pattern(std::string text) {
    return patterns_.set_fixed(std::move(text));
}

std::optional<std::string> EntryFilter::set_uuids(std::vector<std::string> uuids) {
    std::string error;
    auto needles = compile_needles(uuids, error);
    // On failure the earlier UUID values and needles stay as they were.
    if (!needles) return error;
    uuid_values_ = std::move(uuids);
    uuid_needles_ = std::move(needles);
    return std::nullopt;
}

// The copy for related legs has no category limit, lets a UUID outside the column count, and
// searches block lines.
EntryFilter EntryFilter::widened_for_related() const {
    EntryFilter copy = *this;
    copy.categories_.clear();
    copy.uuid_column_only_ = false;
    copy.match_blocks_ = true;
    return copy;
}

// True when a name in the entry's codec-negotiation or SDP block contains any --codec value,
// ignoring ASCII case; "pcm" matches "PCMU".
bool EntryFilter::codec_test(const core::LogEntry& entry) const {
    // An entry without a block never passes a codec filter.
    if (!entry.block) return false;
    auto any_name_has_value = [&](std::string_view name) {
        const std::string lower = core::to_ascii_lower(name);
        return std::any_of(codecs_.begin(), codecs_.end(), [&](const std::string& value) {
            return lower.find(value) != std::string::npos;
        });
    };
    if (const auto* n = std::get_if<core::CodecNegotiationBlock>(&*entry.block)) {
        for (const auto& c : n->comparisons)
            if (any_name_has_value(c.first.name) || any_name_has_value(c.second.name)) return true;
        for (const auto& m : n->matches)
            if (any_name_has_value(m.name)) return true;
        for (const auto& m : n->near_matches)
            if (any_name_has_value(m.name)) return true;
        return false;
    }
    if (const auto* sdp = std::get_if<core::SdpBlock>(&*entry.block)) {
        const auto summary = core::parse_sdp_block(*sdp);
        // An SDP block that does not parse offers no codec names.
        if (!summary) return false;
        for (auto name : core::sdp_codec_names(*summary))
            if (any_name_has_value(name)) return true;
    }
    return false;
}

namespace {

// Whether an entry of `timestamp` (not empty) lies within the date bounds.
bool within_dates(std::string_view timestamp, const std::optional<std::string>& from_key,
                  const std::optional<std::string>& until_key) {
    // Keys compare as strings, and both bounds are inclusive.
    const std::string key = entry_date_key(timestamp);
    if (from_key && key < *from_key) return false;
    if (until_key && key > *until_key) return false;
    return true;
}

}  // namespace

bool EntryFilter::date_test(const core::LogEntry& entry) const {
    // With no bounds, or an entry without a timestamp, the date test passes.
    if ((!from_key_ && !until_key_) || entry.timestamp.empty()) return true;
    return within_dates(entry.timestamp, from_key_, until_key_);
}

bool EntryFilter::passes_base(const core::LogEntry& entry) const {
    // An entry without a level passes the level test.
    if (min_level_ && entry.level && *entry.level < *min_level_) return false;
    if (!categories_.empty() && std::find(categories_.begin(), categories_.end(),
                                          entry.classification.category()) == categories_.end())
        return false;
    if (!codecs_.empty() && !codec_test(entry)) return false;
    return date_test(entry);
}

bool EntryFilter::uuid_in_column(const core::LogEntry& entry) const {
    // Only called when UUID needles exist. An entry without a UUID is searched as empty text.
    return uuid_needles_->found_in(entry.uuid ? std::string_view(*entry.uuid) : std::string_view());
}

namespace {

// The term of the --uuid values in a probe's bits; the patterns take the next ones.
constexpr std::uint32_t kUuidTerm = 1u << 0;
// Ensures the UUID bit never collides with the pattern terms' bits.
static_assert((kUuidTerm & (PatternSet::kFixedTerm | PatternSet::kRegexTerm)) == 0);

}  // namespace

// Searches the message, then the kept attached lines, then the term bits that
// `more_attached_terms` carries for lines the entry did not keep.
bool EntryFilter::uuid_elsewhere(const core::LogEntry& entry) const {
    if (uuid_needles_->found_in(entry.message)) return true;
    for (std::string_view line : entry.attached)
        if (uuid_needles_->found_in(line)) return true;
    return (entry.more_attached_terms & kUuidTerm) != 0;
}

bool EntryFilter::pattern_in_scope(const core::LogEntry& entry, bool with_attached) const {
    return patterns_.in_scope(entry, with_attached);
}

namespace {

// The level and date bounds: what `passes_base` decides from an entry's first line alone. An
// entry's level is its first line's, and so is its timestamp when that line has one.
struct StartBounds {
    std::optional<core::Level> min_level;
    std::optional<std::string> from_key, until_key;

    // When any bound is set, the gate can rule entries out from their first line.
    bool any() const { return min_level || from_key || until_key; }
    bool rule_out(const core::LogLine& first) const {
        // A first line without a level or a timestamp is never ruled out by that bound.
        if (min_level && first.level && *first.level < *min_level) return true;
        return (from_key || until_key) && first.timestamp &&
               !within_dates(*first.timestamp, from_key, until_key);
    }
};

// Every entry `verdict` does not rule out holds a --uuid value in one of its columns or lines
// (term 1) and the fixed string in its message or lines (term 2): the UUID column, the message
// and the attached lines are all parts of the lines as read. Its first line has a level and a
// date within the bounds.
class NeedleGate final : public core::EntryGate {
  public:
    NeedleGate(std::shared_ptr<const NeedleMatcher> uuids,
               std::shared_ptr<const NeedleMatcher> fixed, StartBounds bounds)
        : uuids_(std::move(uuids)), fixed_(std::move(fixed)), bounds_(std::move(bounds)) {}

    // Bit 1 stands for the UUID needles and bit 2 for the fixed string; a gate with neither has
    // terms 0 and works only through its bounds.
    std::uint32_t terms() const override { return (uuids_ ? 1u : 0u) | (fixed_ ? 2u : 0u); }
    bool rules_out_starts() const override { return bounds_.any(); }
    bool rules_out(const core::LogLine& first) const override { return bounds_.rule_out(first); }
    // Searches only the still-missing terms: with missing = 3 and a line holding only a UUID, the
    // result is 1.
    std::uint32_t found(std::string_view line, std::uint32_t missing) const override {
        std::uint32_t hit = 0;
        if ((missing & 1u) && uuids_->found_in(line)) hit |= 1u;
        if ((missing & 2u) && fixed_->found_in(line)) hit |= 2u;
        return hit;
    }
    // The UUIDs when there are any: a UUID is rarer than most fixed strings.
    std::uint32_t searched_term() const override { return uuids_ ? 1u : fixed_ ? 2u : 0u; }
    // Searches with the same needle that `searched_term` names, returning its `first_end` in
    // `lines`.
    std::size_t search(std::string_view lines) const override {
        return (uuids_ ? *uuids_ : *fixed_).first_end(lines);
    }

  private:
    std::shared_ptr<const NeedleMatcher> uuids_;
    std::shared_ptr<const NeedleMatcher> fixed_;
    StartBounds bounds_;
};

// Looks for the --uuid values (kUuidTerm) and the patterns in a line an entry does not keep.
class UnkeptLineProbe final : public core::EntryGate {
  public:
    UnkeptLineProbe(std::shared_ptr<const NeedleMatcher> uuids, PatternSet patterns)
        : uuids_(std::move(uuids)), patterns_(std::move(patterns)) {}

    std::uint32_t terms() const override { return (uuids_ ? kUuidTerm : 0u) | patterns_.terms(); }
    std::uint32_t found(std::string_view line, std::uint32_t missing) const override {
        // Pattern bits come from the PatternSet; the UUID bit is `kUuidTerm`, which the
        // static_assert keeps apart from them.
        std::uint32_t hit = patterns_.terms_in(line, missing);
        if ((missing & kUuidTerm) && uuids_->found_in(line)) hit |= kUuidTerm;
        return hit;
    }

  private:
    std::shared_ptr<const NeedleMatcher> uuids_;
    PatternSet patterns_;
};

}  // namespace

std::unique_ptr<core::EntryGate> EntryFilter::gate() const {
    StartBounds bounds{min_level_, from_key_, until_key_};
    // No gate when no needle or bound could rule an entry out early.
    if (!uuid_needles_ && !patterns_.has_fixed() && !bounds.any()) return nullptr;
    return std::make_unique<NeedleGate>(uuid_needles_, patterns_.fixed_needle(), std::move(bounds));
}

std::unique_ptr<core::EntryGate> EntryFilter::probe() const {
    // No probe when there is nothing to look for in lines an entry does not keep.
    if (!uuid_needles_ && patterns_.empty()) return nullptr;
    return std::make_unique<UnkeptLineProbe>(uuid_needles_, patterns_);
}

// Order matters: base tests, then the UUID requirement, then the patterns. A reason is only worked
// out when `explain` is set, so plain scans stop at the first failed test.
Verdict EntryFilter::decide(const core::LogEntry& entry, bool explain) const {
    if (!passes_base(entry)) return Verdict::no_match();
    if (uuid_needles_ && !uuid_in_column(entry)) {
        // When the column is not the only place allowed, a UUID in the message or lines satisfies
        // -u.
        if (!uuid_column_only_) {
            if (!uuid_elsewhere(entry)) return Verdict::no_match();
        } else {
            // Column-only mode: the entry never matches, but explain mode counts it as kept out
            // when the pattern is in scope and a UUID appears elsewhere.
            if (!explain || !pattern_in_scope(entry, match_blocks_)) return Verdict::no_match();
            return uuid_elsewhere(entry) ? Verdict::kept_out(KeptOutReason::UuidElsewhere)
                                         : Verdict::no_match();
        }
    }
    if (pattern_in_scope(entry, match_blocks_)) return Verdict::match();
    if (!explain) return Verdict::no_match();
    // The pattern exists (an empty set is always in scope) but is not where
    // the user looked: say where it is.
    if (patterns_.uuid_column_hit(entry.uuid ? std::string_view(*entry.uuid) : std::string_view()))
        return Verdict::kept_out(KeptOutReason::UuidColumn);
    // A hit in block lines counts as kept out only when block lines were not searched.
    if (!match_blocks_ && pattern_in_scope(entry, true))
        return Verdict::kept_out(KeptOutReason::BlockLines);
    return Verdict::no_match();
}

// Writes one note per nonzero kept-out reason, each with a hint on how to widen the search.
void report_kept_out(const EntryFilter& filter, std::string_view scope_label, bool related_given,
                     const KeptOutCounts& counts, std::ostream& notes) {
    if (auto n = counts[KeptOutReason::UuidColumn]) {
        notes << fmt::format(
            "note: {} more entries carry this pattern in the channel-UUID column, which {} does "
            "not search\n",
            n, scope_label);
        // The -u hint appears only when the patterns yield a UUID to suggest.
        if (auto uuid = filter.patterns().uuid_hint(filter.uuid_values()))
            notes << "hint: rerun with -u " << *uuid << '\n';
    }
    if (auto n = counts[KeptOutReason::BlockLines]) {
        notes << fmt::format(
            "note: {} more entries carry this pattern in attached block lines, which {} does not "
            "search\nhint: rerun with --match-blocks\n",
            n, scope_label);
    }
    if (auto n = counts[KeptOutReason::UuidElsewhere]) {
        // The wording follows the number of -u values given.
        const char* what = filter.uuid_values().size() == 1 ? "this UUID" : "a filtered UUID";
        notes << fmt::format(
            "note: {} more entries name {} in a message or block line, which -u does not "
            "search\n",
            n, what);
        // The --related hint is left out when --related was already given.
        if (!related_given) notes << "hint: --related expands to the legs those entries name\n";
    }
}

}  // namespace tessly::app
