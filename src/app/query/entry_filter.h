#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/query/needle.h"
#include "app/query/pattern.h"
#include "core/entry/entry_gate.h"
#include "core/entry/log_entry.h"
#include "core/level.h"
#include "core/message/category.h"

namespace tessly::app {

// Why an entry that nearly matched was not printed.
enum class KeptOutReason : std::uint8_t {
    UuidColumn,     // the pattern is only in the channel-UUID column
    BlockLines,     // the pattern is only in attached lines, without --match-blocks
    UuidElsewhere,  // a --uuid value is only in the message or an attached line
};

struct Verdict {
    enum class Kind : std::uint8_t { Match, KeptOut, NoMatch };
    Kind kind = Kind::NoMatch;
    KeptOutReason reason = KeptOutReason::UuidColumn;  // with KeptOut

    static Verdict match() { return {Kind::Match}; }
    static Verdict no_match() { return {Kind::NoMatch}; }
    static Verdict kept_out(KeptOutReason r) { return {Kind::KeptOut, r}; }
};

struct KeptOutCounts {
    std::array<std::uint64_t, 3> by_reason{};
    void add(KeptOutReason r) { ++by_reason[static_cast<std::size_t>(r)]; }
    std::uint64_t operator[](KeptOutReason r) const {
        return by_reason[static_cast<std::size_t>(r)];
    }
};

// Decides which entries `search`, `read` and `tail` print: level, category,
// codec and date tests, then channel-UUID needles and the text patterns. All
// kinds combine with AND, the values of one repeatable option with OR.
class EntryFilter {
  public:
    // Validates and compiles the options. An invalid level, category, regex or
    // date throws UsageError with its message; so does a matcher that cannot be
    // built ("tessly: {error}"). An empty date range is noted on `notes`.
    static EntryFilter build(const FilterArgs& args, const std::optional<std::string>& from,
                             const std::optional<std::string>& until, std::ostream& notes);
    // The same without date bounds.
    static EntryFilter build(const FilterArgs& args);

    // The positional PATTERN of `search`; returns the error text on failure.
    std::optional<std::string> set_fixed_pattern(std::string text);
    // Replaces the --uuid values (the legs --related found).
    std::optional<std::string> set_uuids(std::vector<std::string> uuids);
    // The filter related-leg discovery starts from: UUIDs anywhere, patterns in
    // attached lines too, any category.
    EntryFilter widened_for_related() const;

    bool passes_base(const core::LogEntry& entry) const;
    // Whether the entry is printed: its verdict is Match. `tail` and related-leg discovery
    // ask only this, which spares the searches that say why a near match was kept out.
    bool matches(const core::LogEntry& entry) const {
        return decide(entry, false).kind == Verdict::Kind::Match;
    }
    Verdict verdict(const core::LogEntry& entry) const { return decide(entry, true); }

    // A gate for the stream that feeds `verdict` alone (no context, no session): the terms an
    // entry must hold somewhere in its lines to be anything but no match, which are a --uuid
    // value and the fixed string, and the level and date bounds its first line must meet.
    // Null when there is nothing of these. It shares the matchers, so it may outlive the
    // filter.
    std::unique_ptr<core::EntryGate> gate() const;
    // The probe for the attached lines an entry does not keep (EntryStream::set_probe): the
    // --uuid values and the patterns, so that `verdict` sees those lines too. Null when there is
    // nothing to look for. It shares the matchers, so it may outlive the filter.
    std::unique_ptr<core::EntryGate> probe() const;

    const std::vector<std::string>& uuid_values() const { return uuid_values_; }
    const PatternSet& patterns() const { return patterns_; }

  private:
    // The first steps of `build`: the level, categories, regex and date bounds.
    static EntryFilter checked(const FilterArgs& args, const std::optional<std::string>& from,
                               const std::optional<std::string>& until);
    // The last: the UUID and fixed-string needles, the codecs and the probe.
    void compile_matchers(const FilterArgs& args);

    // The one decision behind `matches` and `verdict`; without `explain` a near match is
    // NoMatch.
    Verdict decide(const core::LogEntry& entry, bool explain) const;
    bool codec_test(const core::LogEntry& entry) const;
    bool date_test(const core::LogEntry& entry) const;
    bool uuid_in_column(const core::LogEntry& entry) const;
    bool uuid_elsewhere(const core::LogEntry& entry) const;
    bool pattern_in_scope(const core::LogEntry& entry, bool with_attached) const;

    std::vector<std::string> uuid_values_;
    std::vector<core::Category> categories_;
    std::vector<std::string> codecs_;
    std::optional<std::string> from_key_, until_key_;
    std::shared_ptr<const NeedleMatcher> uuid_needles_;
    PatternSet patterns_;
    bool uuid_column_only_ = true;
    bool match_blocks_ = false;
    std::optional<core::Level> min_level_;
};

// The end-of-run notes (on standard error) about entries a narrower scope kept
// out, with hints on how to widen it.
void report_kept_out(const EntryFilter& filter, std::string_view scope_label, bool related_given,
                     const KeptOutCounts& counts, std::ostream& notes);

// An entry's timestamp as a date key: "2024-03-05 14:07:09.123456" gives
// 2024-03-05-14-07-09.
std::string entry_date_key(std::string_view timestamp);

}  // namespace tessly::app
