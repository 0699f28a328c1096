// Pairing edge sets at trail distances and finding vertex sequences along trails.
#include "GraphFiles.h"

#include <sstream>

namespace {

using namespace graph_test;
using testing_support::TempDir;

struct Intersection {
    const char* name;
    std::set<long> first, second;
    long minDistance, maxDistance;
    int pairs;
    std::set<long> firstIds, secondIds;
};

// Cases with equal bounds run both single-distance forms, and the range case uses only the
// five-argument form. In "distance 2", 1000+2 and 1001+2 land in the second set but 1002+2 = 1004
// does not, so there are 2 pairs. With -2, 1003-2 = 1001 matches and 2005-2 = 2003 does not. For 1
// to 3, 1000+1 and 2000+3 match, while 3004 is 4 past 3000.
TEST(Intersect, PairsEachEdgeAtMostOnce) {
    const std::vector<Intersection> cases = {
        {"distance 2", {1000, 1001, 1002}, {1002, 1003}, 2, 2, 2, {1000, 1001}, {1002, 1003}},
        {"empty first", {}, {1002}, 1, 1, 0, {}, {}},
        {"empty second", {1000}, {}, 1, 1, 0, {}, {}},
        {"distance 0 is the intersection", {1, 5, 9, 2000}, {5, 9, 10, 2000}, 0, 0, 3, {5, 9, 2000}, {5, 9, 2000}},
        {"one b for two a", {1000, 1001}, {1002}, 1, 1, 1, {1001}, {1002}},
        {"negative distance", {1003, 2005}, {1001, 2004}, -2, -2, 1, {1003}, {1001}},
        {"ids beyond 32 bits", {4000000000L}, {4000000003L}, 3, 3, 1, {4000000000L}, {4000000003L}},
        {"range 1 to 3", {1000, 2000, 3000}, {1001, 2003, 3004}, 1, 3, 2, {1000, 2000}, {1001, 2003}},
    };
    // No graph is loaded, yet every case still produces its expected pairs from the id sets.
    RepDataStruct store("", "proj");
    for (const Intersection& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<long> firstIds, secondIds;
        if (c.minDistance == c.maxDistance) {
            EXPECT_EQ(store.intersectOutEdges(&c.first, &c.second, &firstIds, c.minDistance), c.pairs);
            // The two-set form reports the matched ids of the second set, while the other form
            // reports those of the first.
            EXPECT_EQ(store.intersectOutEdges2(&c.first, &c.second, &secondIds, c.minDistance), c.pairs);
            EXPECT_EQ(secondIds, c.secondIds);
        } else {
            EXPECT_EQ(store.intersectOutEdges(&c.first, &c.second, &firstIds, c.minDistance, c.maxDistance), c.pairs);
        }
        EXPECT_EQ(firstIds, c.firstIds);
    }
}

TEST(Intersect, VectorFormAppendsOnlyEdgesThatExist) {
    TempDir dir;
    auto store = loadStore(dir, kExampleGraph);
    std::vector<RepDataStruct::OutEdgeIter> edges;
    // 1000 -> 1001 and 5000 -> 5001 pair up; 5000 has no edge, so only 1000 is appended.
    EXPECT_EQ(store->intersectOutEdges(std::set<long>{1000, 5000}, std::set<long>{1001, 5001}, edges, 1), 2);
    // The return still counts both pairs, although only one iterator could be appended.
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(store->getEdgeId(edges[0]), 1000);
}

// Three trails over the words 2..9: "2 3 4 5", "3 4 3 4 6", "9 3 4 5 4".
class FindPattern : public testing::Test {
protected:
    // Each line is "a source target id", and target 0 ends a trail. Ids run on by one along each
    // trail from 3000, 4000 and 5000.
    void SetUp() override {
        store = loadStore(dir, kHeader +
                                   "a 2 3 3000\na 3 4 3001\na 4 5 3002\na 5 0 3003\n"
                                   "a 3 4 4000\na 4 3 4001\na 3 4 4002\na 4 6 4003\na 6 0 4004\n"
                                   "a 9 3 5000\na 3 4 5001\na 4 5 5002\na 5 4 5003\na 4 0 5004\n");
    }
    TempDir dir;
    std::unique_ptr<RepDataStruct> store;
    std::ostringstream log;
};

// The three-set case matches 3001 (3 4 5), 5000 (9 3 4) and 5001 (3 4 5). It misses 4000 and 4002
// because 3 and 6 follow them.
TEST_F(FindPattern, ReportsTheFirstEdgeOfEveryOccurrence) {
    const std::vector<std::tuple<std::vector<std::set<long>>, std::vector<long>>> cases = {
        {{{2}, {3}}, {3000}},
        {{{3}, {4}}, {3001, 4000, 4002, 5001}},
        {{{3}, {4}, {5}}, {3001, 5001}},
        {{{3, 9}, {3, 4}, {4, 5}}, {3001, 5000, 5001}},
        {{{4}, {3}, {4}, {6}}, {4001}},
        {{{5}, {0}}, {}},  // nothing leaves the end vertex
        {{{3}}, {}},       // one set is no step
        {{}, {}},
    };
    for (const auto& [sequence, expected] : cases) {
        std::vector<long> occurrences = {};
        // After each search, indices must hold exactly 0 up to the number of occurrences minus
        // one.
        std::set<int> indices;
        EXPECT_EQ(store->findPattern(sequence, occurrences, indices, log), !expected.empty());
        EXPECT_EQ(occurrences, expected) << sequence.size();
        std::set<int> running;
        for (int i = 0; i < static_cast<int>(expected.size()); ++i) running.insert(i);
        EXPECT_EQ(indices, running);
    }
    // None of these searches writes to the log, including the ones that find nothing.
    EXPECT_TRUE(log.str().empty());
}

TEST_F(FindPattern, RestrictedToTrailsKeepsTheRunningIndex) {
    std::vector<long> occurrences;
    std::set<int> indices;
    EXPECT_TRUE(store->findPattern({{3}, {4}}, occurrences, indices, log, std::set<long>{4000}));
    EXPECT_EQ(occurrences, (std::vector<long>{4000, 4002}));
    // Indices 1 and 2 are the positions 4000 and 4002 hold in the unrestricted list 3001, 4000,
    // 4002, 5001.
    EXPECT_EQ(indices, (std::set<int>{1, 2}));

    occurrences.clear();
    indices.clear();
    // 7000 names no edge, so the search returns false and appends nothing.
    EXPECT_FALSE(store->findPattern({{3}, {4}}, occurrences, indices, log, std::set<long>{7000}));
    EXPECT_TRUE(occurrences.empty());
    EXPECT_TRUE(indices.empty());
}

TEST_F(FindPattern, DistinctVerticesAfterSteps) {
    const std::set<long> starts = {3000, 4000, 5000, 77777};  // 77777 has no edge
    const std::vector<std::pair<int, int>> cases = {
        {-1, 3},  // sources 2, 3, 9
        {0, 2},   // one step: 3, 4
        {1, 2},   // two steps: 4, 3
        {2, 2},   // three steps: 5, 4, 5
        {3, 3},   // four steps: trail 3000 ends after three, at 5; then 6, 4
        {100, 3}, // every trail walked to its last edge: 5, 6, 4
    };
    // A count of -1 counts the sources of the start edges, and each higher count goes one step
    // further along its trail. A trail that is too short adds its final source vertex.
    for (const auto& [count, distinct] : cases) EXPECT_EQ(store->numOfDiffNodes(&starts, count), distinct) << count;
}

}  // namespace
