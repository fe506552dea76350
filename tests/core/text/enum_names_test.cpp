/*
 * Checks that one table passed to enum_names serves printing, exact and case-insensitive parsing,
 * joining and listing. It covers a dense enum that has an alias and a sparse enum listed out of
 * value order.
 */
#include "core/text/enum_names.h"

#include <gtest/gtest.h>

namespace tessly::core {
namespace {

enum class Dense { A, B, C };
enum class Sparse { One = 1, Ten = 10, Hundred = 100 };

// B has two entries: name returns the first, "beta", while parse accepts either, and joined and
// names keep all four entries in table order.
constexpr auto kDense = enum_names<Dense>({
    {Dense::A, "alpha"}, {Dense::B, "beta"}, {Dense::C, "gamma"}, {Dense::B, "b"},  // an alias
});
// Listed out of value order; values() returns table order, so Hundred comes first.
constexpr auto kSparse = enum_names<Sparse>({
    {Sparse::Hundred, "HUNDRED"},
    {Sparse::One, "ONE"},
    {Sparse::Ten, "TEN"},
});

TEST(EnumNames, PrintsParsesAndListsFromOneTable) {
    // kDense is constexpr, so name can be checked at compile time.
    static_assert(kDense.name(Dense::C) == "gamma");
    EXPECT_EQ(kDense.name(Dense::B), "beta");  // an alias is only read
    EXPECT_EQ(kDense.parse("b"), Dense::B);
    EXPECT_EQ(kDense.parse("Beta"), std::nullopt);
    EXPECT_EQ(kDense.parse_ignoring_case("Beta"), Dense::B);
    EXPECT_EQ(kDense.parse(""), std::nullopt);
    EXPECT_EQ(kDense.joined(", "), "alpha, beta, gamma, b");
    EXPECT_EQ(kDense.names().size(), 4u);

    // Values that are not codes 0, 1, 2 in order are found by their entries.
    EXPECT_EQ(kSparse.name(Sparse::One), "ONE");
    EXPECT_EQ(kSparse.name(Sparse::Hundred), "HUNDRED");
    // Value 2 has no entry in the table.
    EXPECT_EQ(kSparse.name(static_cast<Sparse>(2)), "");
    EXPECT_EQ(kSparse.parse("TEN"), Sparse::Ten);
    EXPECT_EQ(kSparse.values(), (std::array{Sparse::Hundred, Sparse::One, Sparse::Ten}));
}

}  // namespace
}  // namespace tessly::core
