#include "app/query/regex.h"

#include <fmt/core.h>
#include <re2/re2.h>

#include <algorithm>

#include "core/text/char_boundary.h"

namespace tessly::app {

namespace {

// RE2 has one memory budget per expression (max_mem). Two thirds of it are the forward
// program's share: the compiled program must fit in that share, and whatever the program
// leaves of it is split between the program's two DFAs, of which the first-match one does the
// unanchored "does it match" search. The reverse program gets the last third; it is only
// built when match positions are asked for, which never happens here.
constexpr std::int64_t kProgramOverhead = 4 << 10;  // the Prog object itself, roughly
constexpr std::int64_t kInstBytes = 10;  // an instruction and its share of the bit-state table

// The budget whose forward share is exactly `kProgramLimit`.
constexpr std::int64_t kCheckBudget = Regex::kProgramLimit * 3 / 2;

// The most a DFA state of a program of `instructions` can take: one int per instruction it
// holds, and a pointer per byte class (at most 256 and the end of text) to the next states.
std::int64_t worst_state_bytes(std::int64_t instructions) {
    return instructions * 4 + 257 * 8 + 64;
}

// The DFA cache a program gets: room for `kDfaStates` of its largest states, at least
// `kDfaCacheFloor` and at most `kDfaCacheLimit`. A cache that holds only a few states is
// flushed every few bytes, and RE2 then gives the search up to its NFA, which costs time in
// proportion to the program's size for every byte: minutes per megabyte for large programs.
std::int64_t dfa_cache_bytes(std::int64_t instructions) {
    return std::clamp(Regex::kDfaStates * worst_state_bytes(instructions), Regex::kDfaCacheFloor,
                      Regex::kDfaCacheLimit);
}

// The largest program whose `kDfaMinStates` largest states fit the largest cache.
constexpr std::int64_t kMaxSearchedInstructions =
    (Regex::kDfaCacheLimit / Regex::kDfaMinStates - 257 * 8 - 64) / 4;

// The budget that leaves the first-match DFA `dfa_cache` beside a program of `instructions`,
// and is still large enough for RE2 to compile that program (it refuses programs of more than
// about max_mem / 16 instructions).
std::int64_t search_budget(std::int64_t instructions, std::int64_t dfa_cache) {
    const std::int64_t program = kProgramOverhead + instructions * kInstBytes;
    const std::int64_t for_dfa = (2 * dfa_cache + program) * 3 / 2;
    const std::int64_t for_program = 16 * instructions;
    return std::max(for_dfa, for_program) + (64 << 10);
}

std::string too_slow_message(std::string_view pattern, std::int64_t instructions) {
    constexpr std::size_t kShownBytes = 80;
    const std::string_view shown = core::cut_at_char_boundary(pattern, kShownBytes);
    return fmt::format(
        "too large to search in reasonable time: {}{} (it compiles to {} instructions, more "
        "than the {} that can be searched quickly); split it into several searches",
        shown, shown.size() < pattern.size() ? "\u2026" : "", instructions,
        kMaxSearchedInstructions);
}

RE2::Options options(Regex::Case letter_case, std::int64_t budget) {
    RE2::Options o;
    o.set_log_errors(false);
    o.set_max_mem(budget);
    o.set_case_sensitive(letter_case == Regex::Case::Sensitive);
    return o;
}

}  // namespace

int regex_nesting_depth(std::string_view pattern, int limit) {
    int depth = 0;
    int deepest = 0;
    for (std::size_t i = 0; i < pattern.size() && deepest <= limit; ++i) {
        const char c = pattern[i];
        if (c == '\\') {
            if (i + 1 < pattern.size() && pattern[i + 1] == 'Q') {
                const std::size_t end = pattern.find("\\E", i + 2);
                i = end == std::string_view::npos ? pattern.size() : end + 1;
            } else {
                ++i;  // the escaped character
            }
        } else if (c == '(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ')') {
            depth = std::max(0, depth - 1);
        } else if (c == '[') {
            // A class counts as one level; inside it only escapes and [:name:] matter, and a
            // "]" right after "[" or "[^" is a literal.
            deepest = std::max(deepest, depth + 1);
            std::size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == '^') ++j;
            if (j < pattern.size() && pattern[j] == ']') ++j;
            while (j < pattern.size() && pattern[j] != ']') {
                if (pattern[j] == '\\') {
                    j += 2;
                } else if (pattern.substr(j, 2) == "[:") {
                    const std::size_t end = pattern.find(":]", j + 2);
                    j = end == std::string_view::npos ? j + 1 : end + 2;
                } else {
                    ++j;
                }
            }
            i = j;
        }
    }
    return deepest;
}

std::variant<Regex, std::string> Regex::compile(std::string_view pattern, Case letter_case) {
    if (regex_nesting_depth(pattern, kNestingLimit) > kNestingLimit) {
        return fmt::format("nesting too deep: more than {} levels of groups and classes",
                           kNestingLimit);
    }
    const re2::StringPiece text(pattern.data(), pattern.size());
    // First under a budget that admits exactly the programs within kProgramLimit, so that
    // syntax errors and oversized programs are refused with RE2's own message ...
    auto checked = std::make_shared<const RE2>(text, options(letter_case, kCheckBudget));
    if (!checked->ok()) return checked->error();
    // ... then refuse what the DFA could not search without falling back on the NFA ...
    const std::int64_t instructions = checked->ProgramSize();
    if (instructions > kMaxSearchedInstructions) return too_slow_message(pattern, instructions);
    const std::int64_t dfa_cache = dfa_cache_bytes(instructions);
    // ... and compile once more with the budget that gives the DFA that cache.
    auto searching = std::make_shared<const RE2>(
        text, options(letter_case, search_budget(instructions, dfa_cache)));
    if (!searching->ok()) return Regex(std::move(checked));
    return Regex(std::move(searching));
}

bool Regex::found_in(std::string_view text) const {
    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
}

}  // namespace tessly::app
