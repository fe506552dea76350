#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/ascii.h"

namespace tessly::core {

// An enumeration's values with their names: the one table that printing, parsing and every
// list of valid names (help texts, completions, error messages) read, so that they cannot
// disagree. Listed in the order lists show them. A value may have more than one name (an
// alias): printing gives its first.
template <typename E>
struct EnumName {
    E value;
    std::string_view name;
};

template <typename E, std::size_t N>
class EnumNames {
  public:
    constexpr explicit EnumNames(const EnumName<E> (&entries)[N]) {
        for (std::size_t i = 0; i < N; ++i) entries_[i] = entries[i];
    }

    // The name of `value`; empty for a value the table does not hold. A table that lists the
    // values of codes 0, 1, 2, ... in that order finds the name without a search.
    constexpr std::string_view name(E value) const {
        const auto code = static_cast<std::size_t>(value);
        if (code < N && entries_[code].value == value) return entries_[code].name;
        for (const auto& entry : entries_)
            if (entry.value == value) return entry.name;
        return {};
    }

    // The value named exactly `name`.
    constexpr std::optional<E> parse(std::string_view name) const {
        for (const auto& entry : entries_)
            if (entry.name == name) return entry.value;
        return std::nullopt;
    }

    // The value named `name`, ASCII case ignored.
    constexpr std::optional<E> parse_ignoring_case(std::string_view name) const {
        for (const auto& entry : entries_)
            if (ascii_iequals(entry.name, name)) return entry.value;
        return std::nullopt;
    }

    constexpr const std::array<EnumName<E>, N>& entries() const { return entries_; }

    // Every value in order (for a table without aliases: each value once).
    constexpr std::array<E, N> values() const {
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = entries_[i].value;
        return out;
    }

    // Every name in order, aliases included.
    std::vector<std::string_view> names() const {
        std::vector<std::string_view> out;
        out.reserve(N);
        for (const auto& entry : entries_) out.push_back(entry.name);
        return out;
    }

    // The names joined by `separator`: "debug, info, notice".
    std::string joined(std::string_view separator) const {
        std::string out;
        for (const auto& entry : entries_) {
            if (!out.empty()) out.append(separator);
            out.append(entry.name);
        }
        return out;
    }

  private:
    std::array<EnumName<E>, N> entries_{};
};

// Deduces the table's size: `constexpr auto kNames = enum_names<Level>({{Level::Debug, "debug"},
// ...});`.
template <typename E, std::size_t N>
constexpr EnumNames<E, N> enum_names(const EnumName<E> (&entries)[N]) {
    return EnumNames<E, N>(entries);
}

}  // namespace tessly::core
