#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessly::app {

// Finds whether any of a set of fixed strings occurs in a text, folding ASCII letters only:
// A-Z and a-z match each other, every other byte (non-ASCII letters included) must match
// exactly. An empty needle occurs in every text; a matcher without needles finds nothing.
//
// One needle is searched with a vector scan for two of its rarest bytes, and candidates are
// then compared in full. That scan runs at several GB/s, about ten times the speed of an
// automaton, so up to kMaxScans needles are searched by one scan each; larger sets are
// compiled into an Aho-Corasick automaton over byte classes, which looks at each byte of the
// text once (bench/needle_bench.cpp has the figures). Neither copies nor allocates per search,
// and a built matcher is immutable, so it may be shared freely.
class NeedleMatcher {
  public:
    static constexpr std::size_t npos = std::string_view::npos;

    // Fails only when the automaton for the set would be too large (see kMaxTableBytes);
    // the error text says why.
    static std::variant<NeedleMatcher, std::string> build(std::span<const std::string> needles);

    bool found_in(std::string_view text) const;
    // The earliest end (one past the last byte) of any needle's occurrence in `text`: no
    // occurrence ends before it. 0 when an empty needle is given, npos when none occurs.
    std::size_t first_end(std::string_view text) const;

    std::size_t needle_count() const { return needle_count_; }

    // Sets up to this size are searched needle by needle, larger ones by the automaton.
    static constexpr std::size_t kMaxScans = 8;
    // The transition table of the automaton is limited to this size.
    static constexpr std::size_t kMaxTableBytes = 16u << 20;

  private:
    enum class Mode : std::uint8_t { Nothing, Everything, Scans, Automaton };

    // The vector scan for one non-empty needle.
    class Scan {
      public:
        explicit Scan(std::string_view needle);
        bool found_in(std::string_view text) const { return first_end(text) != npos; }
        // One past the end of the first occurrence in `text`, or npos.
        std::size_t first_end(std::string_view text) const;

      private:
        bool matches_at(const char* p) const;

        std::string folded_;     // the needle with ASCII letters lower-cased
        std::string fold_mask_;  // 0x20 under letters, 0 elsewhere: (byte | mask) == folded
        std::size_t rare1_ = 0;  // positions of the two bytes the scan looks for
        std::size_t rare2_ = 0;
    };

    struct Automaton {
        std::array<std::uint8_t, 256> byte_class{};
        std::uint32_t class_count = 0;
        std::uint32_t first_match = 0;     // states at or above this (premultiplied) id match
        std::vector<std::uint32_t> table;  // state id (premultiplied) + class -> next state id
    };

    std::size_t automaton_first_end(std::string_view text) const;

    Mode mode_ = Mode::Nothing;
    std::size_t needle_count_ = 0;
    std::vector<Scan> scans_;
    Automaton automaton_;
};

}  // namespace tessly::app
