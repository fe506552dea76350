/*
 * Checks parse_unsigned, which accepts only a whole text of decimal digits, with a single leading
 * plus when PlusSign::Allowed. On failure it returns nullopt and writes the reason through the
 * fault pointer.
 */
#include "core/text/unsigned_number.h"

#include <gtest/gtest.h>

#include <string>

namespace tessly::core {
namespace {

TEST(ParseUnsigned, ReadsWholeTextsOfDigitsOnly) {
    struct Case {
        std::string text;
        PlusSign plus;
        std::optional<std::uint32_t> value;
        NumberFault fault;  // when there is no value
    };
    const Case cases[] = {
        {"0", PlusSign::Refused, 0u, {}},
        {"4294967295", PlusSign::Refused, 4294967295u, {}},
        {"007", PlusSign::Refused, 7u, {}},
        {"+7", PlusSign::Allowed, 7u, {}},
        {"+7", PlusSign::Refused, std::nullopt, NumberFault::NotADigit},
        {"++7", PlusSign::Allowed, std::nullopt, NumberFault::NotADigit},
        {"-7", PlusSign::Allowed, std::nullopt, NumberFault::NotADigit},
        {"", PlusSign::Refused, std::nullopt, NumberFault::Empty},
        {"+", PlusSign::Allowed, std::nullopt, NumberFault::Empty},
        {" 7", PlusSign::Refused, std::nullopt, NumberFault::NotADigit},
        {"7 ", PlusSign::Refused, std::nullopt, NumberFault::NotADigit},
        {"1x", PlusSign::Refused, std::nullopt, NumberFault::NotADigit},
        {"4294967296", PlusSign::Refused, std::nullopt, NumberFault::TooLarge},
        // The digits overflow before the stray byte is reached.
        {"99999999999x", PlusSign::Refused, std::nullopt, NumberFault::TooLarge},
        {"x99999999999", PlusSign::Refused, std::nullopt, NumberFault::NotADigit},
    };
    for (const auto& c : cases) {
        // Value-initialised before each call; it is compared only when no value is expected.
        NumberFault fault{};
        // The template argument sets the range: 4294967295 fits in uint32 and 4294967296 gives
        // TooLarge.
        EXPECT_EQ(parse_unsigned<std::uint32_t>(c.text, c.plus, &fault), c.value) << c.text;
        // On success the fault is not looked at, so nothing here says whether the parse leaves it
        // unchanged.
        if (!c.value) {
            EXPECT_EQ(fault, c.fault) << c.text;
        }
    }
    // These calls pass no plus or fault argument, so both have defaults; 256 is past the uint8
    // limit of 255.
    EXPECT_EQ(parse_unsigned<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(parse_unsigned<std::uint64_t>("18446744073709551615"), UINT64_MAX);
}

}  // namespace
}  // namespace tessly::core
