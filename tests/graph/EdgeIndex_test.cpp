/*
 * Checks EdgeIndex, a map from long keys to values, against std::unordered_map and on extreme
 * keys. insert returns whether the key was new and keeps the first value, erase returns whether
 * something was removed, find returns a pointer or null, and reserve sets the capacity ahead of
 * the inserts.
 */
#include "graph/EdgeIndex.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <unordered_map>

namespace {

using tessel::EdgeIndex;

// Mixed inserts and erases of trail-shaped ids (runs of neighbouring ids, which crowd into
// neighbouring slots) checked step by step against the standard hash map.
TEST(EdgeIndex, AgreesWithStandardMapUnderInsertAndErase) {
    EdgeIndex<long> index;
    std::unordered_map<long, long> reference;
    std::mt19937_64 random(7);
    for (int round = 0; round < 200000; ++round) {
        const long trail = static_cast<long>(random() % 300);
        // Keys are trail*1000 plus an offset from 0 to 39; every 97th round subtracts 5000 to add
        // negative keys. For example, trail 3 with offset 12 gives 3012, and in round 0 this
        // becomes 3012-5000 = -1988.
        const long key = trail * 1000 + static_cast<long>(random() % 40) - (round % 97 == 0 ? 5000 : 0);
        // About one round in three erases, so keys are removed and re-added many times at the same
        // slots.
        if (random() % 3 == 0) {
            EXPECT_EQ(index.erase(key), reference.erase(key) == 1) << key;
        } else {
            const bool added = reference.emplace(key, round).second;
            EXPECT_EQ(index.insert(key, round), added) << key;
        }
        // The full comparison runs only every 1000 rounds, which keeps 200000 rounds fast while
        // still checking size and every stored value.
        if (round % 1000 == 0) {
            ASSERT_EQ(index.size(), reference.size());
            for (const auto& [k, v] : reference) {
                const long* found = index.find(k);
                ASSERT_NE(found, nullptr) << k;
                ASSERT_EQ(*found, v) << k;
            }
        }
    }
    std::size_t seen = 0;
    index.forEach([&](long k, long v) {
        ++seen;
        EXPECT_EQ(reference.at(k), v);
    });
    EXPECT_EQ(seen, reference.size());
}

TEST(EdgeIndex, KeepsTheFirstValueAndHandlesExtremeKeys) {
    EdgeIndex<int> index;
    for (long key : {0L, -1L, LONG_MIN, LONG_MAX, 3000000000L}) {
        EXPECT_FALSE(index.contains(key));
        EXPECT_TRUE(index.insert(key, 1));
        EXPECT_FALSE(index.insert(key, 2));
        ASSERT_NE(index.find(key), nullptr);
        EXPECT_EQ(*index.find(key), 1);
    }
    EXPECT_EQ(index.size(), 5u);
    EXPECT_TRUE(index.erase(LONG_MIN));
    EXPECT_FALSE(index.erase(LONG_MIN));
    EXPECT_FALSE(index.contains(LONG_MIN));
    EXPECT_TRUE(index.contains(3000000000L));
    // 3000000000 - 4294967296 = -1294967296, which is what the key's low 32 bits read as a signed
    // int; it must not be found.
    EXPECT_FALSE(index.contains(3000000000L - 4294967296L));  // not confused by a 32-bit cut
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(0), nullptr);
}

TEST(EdgeIndex, ReserveAvoidsGrowing) {
    EdgeIndex<int> index;
    index.reserve(1000);
    const std::size_t capacity = index.capacity();
    for (long k = 0; k < 1000; ++k) index.insert(k * 7, 0);
    EXPECT_EQ(index.capacity(), capacity);
    // capacity*7 >= 10000 means that, for 1000 keys, the capacity is at least about 1429, so the
    // table is at most about 70 percent full after reserve.
    EXPECT_GE(capacity * 7, 1000u * 10);
}

}  // namespace
