#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace re2 {
class RE2;
}

namespace tessly::app {

// A compiled `--grep` expression (RE2 syntax: no backreferences, no look-around), searched
// unanchored. Copies share the compiled program; RE2 may be searched from several threads.
class Regex {
  public:
    enum class Case : std::uint8_t { Sensitive, Insensitive };

    // Limits: the compiled program may take 10 MiB, and groups and bracket classes may nest
    // 250 deep (RE2 sets no nesting limit of its own). The lazy DFA that runs the search gets
    // a cache with room for 256 of the program's largest states, at least 8 MiB and at most
    // 128 MiB. A program of which not even 128 states fit 128 MiB (about 260,000
    // instructions, e.g. 35,000 alternatives or \pL{250}) is refused ("too large to search
    // in reasonable time: {pattern} ..."): RE2 would search it with its NFA, at minutes per
    // megabyte.
    // Other errors are RE2's own text, e.g. "invalid escape sequence: \1" for a
    // backreference, or "pattern too large - compile failed".
    static std::variant<Regex, std::string> compile(std::string_view pattern,
                                                    Case letter_case = Case::Sensitive);

    // Whether the expression matches anywhere in the text.
    bool found_in(std::string_view text) const;

    static constexpr std::int64_t kProgramLimit = 10 << 20;
    static constexpr std::int64_t kDfaCacheFloor = 8 << 20;
    static constexpr std::int64_t kDfaStates = 256;
    static constexpr std::int64_t kDfaMinStates = 128;
    static constexpr std::int64_t kDfaCacheLimit = 128 << 20;
    static constexpr int kNestingLimit = 250;

  private:
    explicit Regex(std::shared_ptr<const re2::RE2> re) : re_(std::move(re)) {}

    std::shared_ptr<const re2::RE2> re_;
};

// How deep groups and bracket classes nest in an RE2 pattern; escapes and the contents of
// classes and \Q...\E quotes are skipped. Stops counting once past `limit`.
int regex_nesting_depth(std::string_view pattern, int limit);

}  // namespace tessly::app
