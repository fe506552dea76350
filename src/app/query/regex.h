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

    // Limits: the compiled program may take 10 MiB, the lazy DFA that runs the search keeps
    // a cache of about 2 MiB, and groups and bracket classes may nest 250 deep (RE2 sets no
    // nesting limit of its own). The error is RE2's own text, e.g. "invalid escape sequence:
    // \1" for a backreference, or "pattern too large - compile failed".
    static std::variant<Regex, std::string> compile(std::string_view pattern,
                                                    Case letter_case = Case::Sensitive);

    // Whether the expression matches anywhere in the text.
    bool found_in(std::string_view text) const;

    static constexpr std::int64_t kProgramLimit = 10 << 20;
    static constexpr std::int64_t kDfaCacheLimit = 2 << 20;
    static constexpr int kNestingLimit = 250;

  private:
    explicit Regex(std::shared_ptr<const re2::RE2> re) : re_(std::move(re)) {}

    std::shared_ptr<const re2::RE2> re_;
};

// How deep groups and bracket classes nest in an RE2 pattern; escapes and the contents of
// classes and \Q...\E quotes are skipped. Stops counting once past `limit`.
int regex_nesting_depth(std::string_view pattern, int limit);

}  // namespace tessly::app
