#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/text/enum_names.h"

namespace tessly::app {

// The filter and output switches shared by `search`, `read` and `tail`.
struct FilterArgs {
    std::vector<std::string> uuid;
    std::optional<std::string> level;
    std::vector<std::string> category;
    std::optional<std::string> fgrep;
    std::optional<std::string> grep;
    std::vector<std::string> codec;
    bool match_blocks = false;
    bool blocks = false;
    bool session = false;
    bool stats = false;
    bool unclassified = false;
    bool line_numbers = false;
    bool json = false;                 // --json: JSON Lines instead of text
    std::vector<std::string> call_id;  // --call-id: SIP Call-IDs, as if their UUIDs were -u
    bool calls = false;                // --calls (search and read): one line per call
};

struct SearchArgs {
    std::optional<std::string> from;
    std::optional<std::string> until;
    std::optional<std::string> on;
    bool today = false;
    bool yes = false;
    std::uint64_t after_context = 0;
    std::uint64_t before_context = 0;
    std::optional<std::uint64_t> context;
    bool related = false;
    std::optional<std::string> pattern;
    std::vector<std::string> file;
    FilterArgs filter;
};

struct ReadArgs {
    std::optional<std::string> file;
    bool related = false;
    FilterArgs filter;
};

struct TailArgs {
    std::uint64_t lines = 50;
    std::optional<std::string> file;
    FilterArgs filter;
};

struct MonitorArgs {
    std::optional<std::string> config;
    std::optional<std::string> context;
    bool dump = false;
    std::optional<std::string> file;
};

// DateCandidates is the hidden helper of the completion scripts: it prints the dates a
// shell offers for --from, --until and --on.
enum class Command { List, Search, Read, Tail, Monitor, Completions, DateCandidates };

enum class ColorChoice { Auto, Always, Never };

// The values of --color (and of TESSLY_LOG_STYLE for diagnostics).
inline constexpr auto kColorChoiceNames = core::enum_names<ColorChoice>({
    {ColorChoice::Auto, "auto"},
    {ColorChoice::Always, "always"},
    {ColorChoice::Never, "never"},
});

// The parsed command line.
struct Cli {
    std::string dir = "/var/log/freeswitch";
    std::string color = "auto";
    bool pager = false;
    Command command = Command::List;
    SearchArgs search;
    ReadArgs read;
    TailArgs tail;
    MonitorArgs monitor;
    std::string shell;
    std::string date_word;  // the word DateCandidates completes

    ColorChoice color_choice() const;
};

}  // namespace tessly::app
