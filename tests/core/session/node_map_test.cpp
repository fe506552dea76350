#include "core/session/node_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace tessly::core {
namespace {

// Against a std::map, through long runs of inserts and erases: every key is found with its
// value, no erased key is, and an entry keeps its address while the table grows and other
// entries move within it. Few live keys keep the table small, so runs wrap around its end and
// erasing shifts entries back across it; many live keys make it grow.
TEST(NodeMap, AgreesWithAMapThroughChurn) {
    for (const int live_keys : {12, 3000}) {
        NodeMap<int> map;
        std::map<std::string, std::pair<int, NodeMap<int>::value_type*>> model;
        std::uint32_t random = 7;
        for (int step = 0; step < 40000; ++step) {
            random = random * 1664525u + 1013904223u;
            // Lengths from 1 to 60: in place and on the heap in the key.
            const std::string key = std::string(1 + (random >> 20) % 60, 'k') +
                                    std::to_string((random >> 8) % (2 * live_keys));
            if ((random >> 4) % 2 == 0) {
                auto [entry, made] = map.try_emplace(key);
                EXPECT_EQ(made, model.count(key) == 0) << key;
                if (made) {
                    entry->second = step;
                    model[key] = {step, entry};
                }
                EXPECT_EQ(entry, model[key].second) << key;
            } else if (auto* entry = map.find(key)) {
                ASSERT_TRUE(model.count(key)) << key;
                map.erase(entry);
                model.erase(key);
            } else {
                EXPECT_EQ(model.count(key), 0u) << key;
            }
        }
        ASSERT_EQ(map.size(), model.size());
        for (const auto& [key, value] : model) {
            auto* entry = map.find(key);
            ASSERT_EQ(entry, value.second) << key;
            EXPECT_EQ(entry->first.text(), key);
            EXPECT_EQ(entry->second, value.first);
        }
        NodeMap<int> moved(std::move(map));
        EXPECT_EQ(moved.size(), model.size());
        EXPECT_EQ(map.find(model.begin()->first), nullptr);
    }
}

}  // namespace
}  // namespace tessly::core
