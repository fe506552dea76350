#include "core/session/pointer_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace tessly::core {
namespace {

// The set behaves the same before and after it outgrows its vector: no duplicates, erase of
// members and non-members, and a visit that sees each member once and can stop early.
TEST(PointerSet, SameSetSmallAndLarge) {
    std::vector<int> items(100);
    for (std::size_t n : {std::size_t{3}, PointerSet<int>::kSmall, std::size_t{100}}) {
        PointerSet<int> set;
        std::set<int*> model;
        for (std::size_t i = 0; i < n; ++i) {
            set.insert(&items[i]);
            set.insert(&items[i]);
            model.insert(&items[i]);
        }
        for (std::size_t i = 0; i < n; i += 3) {
            set.erase(&items[i]);
            model.erase(&items[i]);
        }
        set.erase(&items[98]);  // a member only in the largest set
        model.erase(&items[98]);
        EXPECT_EQ(set.size(), model.size()) << n;
        std::set<int*> seen;
        set.visit([&](int* p) {
            EXPECT_TRUE(seen.insert(p).second) << n;
            return true;
        });
        EXPECT_EQ(seen, model) << n;
        for (int& item : items) EXPECT_EQ(set.contains(&item), model.count(&item) == 1);
        std::size_t visited = 0;
        set.visit([&](int*) { return ++visited < 2; });
        EXPECT_EQ(visited, std::min<std::size_t>(2, model.size()));
        for (int* p : model) set.erase(p);
        EXPECT_TRUE(set.empty()) << n;
    }
}

// Long runs of inserts and erases in a large set, as sessions of a busy name come and go:
// erased slots are reused and the table grows and is rebuilt without losing or duplicating a
// member.
TEST(PointerSet, LargeSetThroughChurn) {
    std::vector<int> items(5000);
    PointerSet<int> set;
    std::set<int*> model;
    std::uint32_t random = 12345;
    for (int step = 0; step < 200000; ++step) {
        random = random * 1664525u + 1013904223u;
        int* item = &items[(random >> 8) % items.size()];
        if ((random >> 4) % 3 == 0) {
            set.erase(item);
            model.erase(item);
        } else {
            set.insert(item);
            model.insert(item);
        }
        if (step % 20000 == 0) {
            ASSERT_EQ(set.size(), model.size()) << step;
        }
    }
    EXPECT_EQ(set.size(), model.size());
    std::set<int*> seen;
    set.visit([&](int* p) {
        EXPECT_TRUE(seen.insert(p).second);
        return true;
    });
    EXPECT_EQ(seen, model);
    for (int& item : items) ASSERT_EQ(set.contains(&item), model.count(&item) == 1);
}

}  // namespace
}  // namespace tessly::core
