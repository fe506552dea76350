#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tessly::core {

// Whether a number may be written with one leading "+", as FreeSWITCH writes some ("+100" for
// a DTMF duration, "+7" for a conference member).
enum class PlusSign : bool { Refused, Allowed };

// Why a text is not an unsigned number.
enum class NumberFault : std::uint8_t { Empty, NotADigit, TooLarge };

// The unsigned decimal number that is the whole of `text`: ASCII digits only (after one "+"
// where `plus` allows it), no larger than T holds. Anything else gives nothing, and `fault`,
// when given, says why; a text that both overflows and holds another byte after its digits is
// too large, one that holds another byte first has a wrong digit.
template <std::unsigned_integral T>
std::optional<T> parse_unsigned(std::string_view text, PlusSign plus = PlusSign::Refused,
                                NumberFault* fault = nullptr) {
    if (plus == PlusSign::Allowed && text.starts_with('+')) text.remove_prefix(1);
    auto fail = [fault](NumberFault why) -> std::optional<T> {
        if (fault) *fault = why;
        return std::nullopt;
    };
    if (text.empty()) return fail(NumberFault::Empty);
    T value{};
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error == std::errc::result_out_of_range) return fail(NumberFault::TooLarge);
    if (error != std::errc() || end != last) return fail(NumberFault::NotADigit);
    return value;
}

}  // namespace tessly::core
