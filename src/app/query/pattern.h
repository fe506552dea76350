#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/query/needle.h"
#include "app/query/regex.h"
#include "core/entry/log_entry.h"

namespace tessly::app {

// The free-text half of a query: a fixed string (`--fgrep`, or the positional PATTERN of
// `search`) and a regular expression (`--grep`). Either may be absent.
//
// A pattern searches the message only, the last column of
// `uuid | timestamp | [LEVEL] | source.c:line | message`. The channel-UUID column is never
// searched, and the attached lines (dialplan regexes, CHANNEL_DATA dumps, SDP) only with
// `--match-blocks`: a term found in a dialplan regex is the configuration mentioning it, not
// the call. Two extra tests tell the user about entries that narrower scope kept out.
//
// Compiled patterns are immutable; copies of a set share them.
class PatternSet {
  public:
    // Installs the fixed string, replacing any previous one. On failure the set is unchanged
    // and the error reads "cannot build a matcher for 1 pattern(s): ...".
    std::optional<std::string> set_fixed(std::string text);

    // Compiles `--grep`, case-sensitive. On failure the set is unchanged and the error is
    // RE2's own text, for "invalid regex: {error}".
    std::optional<std::string> set_regex(std::string text);

    // Compiles the regex once more, case-insensitive, as the probe for the channel-UUID
    // column (a pattern typed in one letter case still finds a UUID logged in the other).
    // Does nothing without a regex. The error reads "cannot build a case-insensitive probe:
    // ...".
    std::optional<std::string> build_probe();

    bool has_fixed() const { return needle_ != nullptr; }
    // The matcher of the fixed string, if there is one.
    const std::shared_ptr<const NeedleMatcher>& fixed_needle() const { return needle_; }
    bool has_regex() const { return regex_.has_value(); }
    bool empty() const { return !has_fixed() && !has_regex(); }
    const std::optional<std::string>& fixed_text() const { return fixed_text_; }
    const std::optional<std::string>& regex_text() const { return regex_text_; }

    // Whether each present pattern occurs in the message or, when `with_attached`, in one of
    // the attached lines (each line on its own, so a match never spans two lines). The two
    // patterns are tested independently: the fixed string may be found in an attached line
    // and the regex in the message. The message is always searched first, and attached lines
    // only until the first hit.
    // The attached lines an entry did not keep count through `unkept`: the terms of `terms_in`
    // they hold.
    bool in_scope(const core::LogEntry& entry, bool with_attached) const {
        return in_scope(entry.message, entry.attached, with_attached, entry.more_attached_terms);
    }
    template <class Lines>
    bool in_scope(std::string_view message, const Lines& attached, bool with_attached,
                  std::uint32_t unkept = 0) const;

    // The patterns as terms of an entry-stream probe (see EntryStream::set_probe): which of
    // `kFixedTerm` and `kRegexTerm` in `missing` occur in `line`.
    static constexpr std::uint32_t kFixedTerm = 1u << 1;
    static constexpr std::uint32_t kRegexTerm = 1u << 2;
    std::uint32_t terms() const { return (needle_ ? kFixedTerm : 0u) | (regex_ ? kRegexTerm : 0u); }
    std::uint32_t terms_in(std::string_view line, std::uint32_t missing) const;

    // Whether every present pattern occurs in the channel-UUID column (empty text when the
    // entry has none): the fixed string ASCII case-insensitively, the regex by its probe.
    bool uuid_column_hit(std::string_view uuid_column) const;
    bool uuid_column_hit(const core::LogEntry& entry) const {
        return uuid_column_hit(entry.uuid ? std::string_view(*entry.uuid) : std::string_view());
    }

    // The UUID for "hint: rerun with -u {uuid}": the first UUID-shaped part of the fixed
    // text, or failing that of the regex text, unless it is one of the `--uuid` values
    // (compared whole, ASCII case-insensitively). Its letter case is kept.
    std::optional<std::string> uuid_hint(std::span<const std::string> uuid_values) const;

  private:
    // `unkept`: lines not kept in `attached` hold the pattern.
    template <class Lines, class Test>
    static bool found_in_scope(std::string_view message, const Lines& attached, bool with_attached,
                               bool unkept, const Test& test);

    std::optional<std::string> fixed_text_;
    std::shared_ptr<const NeedleMatcher> needle_;
    std::optional<std::string> regex_text_;
    std::optional<Regex> regex_;
    std::optional<Regex> probe_;
};

template <class Lines, class Test>
bool PatternSet::found_in_scope(std::string_view message, const Lines& attached, bool with_attached,
                                bool unkept, const Test& test) {
    if (test(message)) return true;
    if (!with_attached) return false;
    for (std::string_view line : attached) {
        if (test(line)) return true;
    }
    return unkept;
}

template <class Lines>
bool PatternSet::in_scope(std::string_view message, const Lines& attached, bool with_attached,
                          std::uint32_t unkept) const {
    if (needle_ && !found_in_scope(message, attached, with_attached, unkept & kFixedTerm,
                                   [&](std::string_view t) { return needle_->found_in(t); })) {
        return false;
    }
    if (regex_ && !found_in_scope(message, attached, with_attached, unkept & kRegexTerm,
                                  [&](std::string_view t) { return regex_->found_in(t); })) {
        return false;
    }
    return true;
}

}  // namespace tessly::app
