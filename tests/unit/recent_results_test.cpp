#include "job/text/recent_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

namespace {

std::uint64_t square(std::uint64_t key) {
    return key * key + 1;
}

}  // namespace

// More keys than places, in any order: each value is its key's.
TEST(RecentResults, ValuesAreTheirKeys) {
    RecentResults<std::uint64_t, std::uint64_t, 8> table;
    std::uint64_t key = 1;
    for (int i = 0; i < 10000; ++i) {
        key = key * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t small = key >> 60;  // 16 keys
        ASSERT_EQ(square(small), table.of(small, small, [&] { return square(small); }));
    }
}

// Two keys used by turns are each made once, though many pairs of them
// share the place that the hash gives first.
TEST(RecentResults, KeysUsedByTurnsKeepTheirPlaces) {
    std::uint64_t keys[40];
    std::uint64_t next = 1;
    for (std::uint64_t& key : keys) key = next = next * 6364136223846793005u + 1442695040888963407u;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        for (std::size_t j = i + 1; j < std::size(keys); ++j) {
            RecentResults<std::uint64_t, std::uint64_t, 64> table;
            int made = 0;
            for (int turn = 0; turn < 20; ++turn) {
                const std::uint64_t key = turn % 2 == 0 ? keys[i] : keys[j];
                EXPECT_EQ(square(key), table.of(key, key, [&] {
                    ++made;
                    return square(key);
                }));
            }
            EXPECT_EQ(2, made) << "keys " << i << " and " << j;
        }
    }
}
