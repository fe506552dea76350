/*
 * Stores the fixed string and the regex of a query and answers the tests on them. set_fixed wraps
 * the text in a shared NeedleMatcher, and set_regex compiles a case-sensitive Regex and drops any
 * probe. build_probe recompiles that regex case-insensitively for the channel-UUID column, so it
 * must run after set_regex. terms_in, uuid_column_hit and uuid_hint only read what the setters
 * stored.
 */
#include "app/query/pattern.h"

#include <fmt/core.h>

#include <algorithm>

#include "core/text/ascii.h"
#include "core/uuid.h"

namespace tessly::app {

namespace {

std::optional<std::string_view> first_uuid(std::string_view text) {
    // The loop body returns on its first pass, so this yields the first hit's UUID, or nullopt
    // when find_uuids returns none.
    for (const core::UuidHit& hit : core::find_uuids(text)) return hit.uuid;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> PatternSet::set_fixed(std::string text) {
    // A one-element array, so build receives a span holding exactly this needle.
    const std::string needles[] = {text};
    auto built = NeedleMatcher::build(needles);
    if (auto* error = std::get_if<std::string>(&built)) {
        return fmt::format("cannot build a matcher for 1 pattern(s): {}", *error);
    }
    // Text is stored only after the matcher is built, so a failed build leaves the earlier state
    // in place.
    needle_ = std::make_shared<const NeedleMatcher>(std::get<NeedleMatcher>(std::move(built)));
    fixed_text_ = std::move(text);
    return std::nullopt;
}

std::optional<std::string> PatternSet::set_regex(std::string text) {
    auto built = Regex::compile(text, Regex::Case::Sensitive);
    if (auto* error = std::get_if<std::string>(&built)) return *error;
    regex_ = std::get<Regex>(std::move(built));
    regex_text_ = std::move(text);
    // A probe compiled from the old regex text would no longer fit, so it is dropped until
    // build_probe runs again.
    probe_.reset();
    return std::nullopt;
}

std::optional<std::string> PatternSet::build_probe() {
    if (!regex_text_) return std::nullopt;
    auto built = Regex::compile(*regex_text_, Regex::Case::Insensitive);
    if (auto* error = std::get_if<std::string>(&built)) {
        return fmt::format("cannot build a case-insensitive probe: {}", *error);
    }
    probe_ = std::get<Regex>(std::move(built));
    return std::nullopt;
}

std::uint32_t PatternSet::terms_in(std::string_view line, std::uint32_t missing) const {
    std::uint32_t hit = 0;
    // Only the terms in `missing` are searched: with missing = kFixedTerm | kRegexTerm (6), a
    // needle hit and a regex miss return 2.
    if ((missing & kFixedTerm) && needle_ && needle_->found_in(line)) hit |= kFixedTerm;
    if ((missing & kRegexTerm) && regex_ && regex_->found_in(line)) hit |= kRegexTerm;
    return hit;
}

bool PatternSet::uuid_column_hit(std::string_view uuid_column) const {
    if (needle_ && !needle_->found_in(uuid_column)) return false;
    if (regex_) {
        // The probe is built with the regex; a set whose probe was never built falls back on
        // the regex itself rather than answering wrongly.
        const Regex& probe = probe_ ? *probe_ : *regex_;
        if (!probe.found_in(uuid_column)) return false;
    }
    return true;
}

std::optional<std::string> PatternSet::uuid_hint(std::span<const std::string> uuid_values) const {
    std::optional<std::string_view> found;
    if (fixed_text_) found = first_uuid(*fixed_text_);
    if (!found && regex_text_) found = first_uuid(*regex_text_);
    if (!found) return std::nullopt;
    const bool already_given =
        std::any_of(uuid_values.begin(), uuid_values.end(),
                    [&](const std::string& v) { return core::ascii_iequals(v, *found); });
    // Matching is whole-value and ASCII case-insensitive, so a UUID already passed with -u in the
    // other letter case gives no hint.
    if (already_given) return std::nullopt;
    return std::string(*found);
}

}  // namespace tessly::app
