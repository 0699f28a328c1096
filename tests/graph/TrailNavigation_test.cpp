// Finding edges, stepping along trails and the cached out-edge queries.
#include "GraphFiles.h"

namespace {

using namespace graph_test;
using testing_support::TempDir;

TEST(TrailNavigation, StepsAlongTheExampleTrails) {
    TempDir dir;
    auto store = loadStore(dir, kExampleGraph);
    RepDataStruct::OutEdgeIter e = edge(*store, 1000);
    // The move returns false when it stepped and true at the trail's end. At the end it leaves the
    // iterator where it was.
    EXPECT_FALSE(store->trailMoveForwards(e));
    EXPECT_EQ(store->getEdgeId(e), 1001);
    EXPECT_TRUE(store->trailMoveForwards(e));
    EXPECT_EQ(store->getEdgeId(e), 1001);  // left alone at the end
    EXPECT_FALSE(store->trailMoveBackwards(e));
    EXPECT_EQ(store->getEdgeId(e), 1000);

    e = edge(*store, 2000);
    // The backward move looks for id 1999, finds no edge and stays on 2000.
    EXPECT_TRUE(store->trailMoveBackwards(e));  // 1999 has no edge
    EXPECT_EQ(store->getEdgeId(e), 2000);

    EXPECT_EQ(store->getTrailLength(edge(*store, 1000)), 2);
    // The length counts edges from the given one to the trail's end, so 2001, the last edge of its
    // trail, gives 1.
    EXPECT_EQ(store->getTrailLength(edge(*store, 2001)), 1);
    // The result equals the id difference 2001 - 1000.
    EXPECT_EQ(store->getDegreeOfSep(edge(*store, 1000), edge(*store, 2001)), 1001);

    RepDataStruct::OutEdgeIter untouched = edge(*store, 2001);
    // An absent id returns false and leaves the iterator unchanged.
    EXPECT_FALSE(store->eid2edgeIter(1002, untouched));
    EXPECT_EQ(store->getEdgeId(untouched), 2001);
}

TEST(TrailNavigation, TrailVerticesFromAnEdgeToTheEnd) {
    TempDir dir;
    // The second added trail has ids above 32 bits.
    auto store = loadStore(dir, kExampleGraph + "a 9 8 3000000000\na 8 0 3000000001\n");
    const std::vector<std::pair<long, std::vector<long>>> cases = {
        {1000, {3, 2}}, {1001, {2}}, {2001, {4}}, {1002, {}}, {3000000000L, {9, 8}},
        {3000000000L - 4294967296L, {}},
    };
    for (const auto& [id, expected] : cases) {
        std::vector<long> vertices = {-7};  // appended to, never cleared
        // Sources from the given edge to the trail's end are appended. The end vertex 0 is not
        // included, and an unknown id adds nothing.
        store->getTrailVertices(id, vertices);
        std::vector<long> wanted = {-7};
        wanted.insert(wanted.end(), expected.begin(), expected.end());
        EXPECT_EQ(vertices, wanted) << id;
    }
}

TEST(TrailNavigation, LoopsCarryIdZeroAndBelongToNoTrail) {
    TempDir dir;
    auto store = loadStore(dir, kHeader + "a 6 5 1000\na 5 0 1001\na 4 0 999\n");
    // Id 0 is looked up as vertex 4's loop, the same one the rewiring tests index.
    RepDataStruct::OutEdgeIter e = edge(*store, 0);
    EXPECT_EQ(store->getEdgeSourceVertexId(e), 4);
    EXPECT_EQ(store->getEdgeTargetVertexId(e), 4);
    // Both moves report a trail end, so a loop has no neighbours by id.
    EXPECT_TRUE(store->trailMoveForwards(e));
    EXPECT_TRUE(store->trailMoveBackwards(e));
    EXPECT_EQ(store->getEdgeId(e), 0);
}

TEST(OutEdges, RangesAndDegreesAreCachedPerVertex) {
    TempDir dir;
    auto store = loadStore(dir, kExampleGraph);
    RepDataStruct::OutEdgeRange range;
    store->getOutEdges(2, range);
    std::vector<long> ids;
    for (auto e = range.first; e != range.second; ++e) ids.push_back(store->getEdgeId(e));
    EXPECT_EQ(ids, (std::vector<long>{1001, 2000}));
    // The cached entry's second member holds this count, as checked below.
    EXPECT_EQ(store->getNumOfOutEdges(2), 2);

    EXPECT_EQ(store->getNumOfOutEdges(0), 0);  // the end vertex has no out-edges
    store->getOutEdges(0, range);
    EXPECT_TRUE(range.first == range.second);
    // Vertex 0 gets a cache entry even though it has no out-edges.
    EXPECT_EQ(store->outEdgeCache.count(0), 1u);
    EXPECT_EQ(store->outEdgeCache.at(2).second, 2);

    // The cache answers until the vertex's entry is dropped.
    boost::add_edge(store->vertexTable[2], store->vertexTable[3], 9000L, store->graph);
    // The edge was added with boost directly, so the stale cached count of 2 is still returned.
    EXPECT_EQ(store->getNumOfOutEdges(2), 2);
    store->outEdgeCache.erase(2);
    EXPECT_EQ(store->getNumOfOutEdges(2), 3);

    for (long outside : {-1L, 200000L}) {
        store->getOutEdges(outside, range);
        EXPECT_TRUE(range.first == range.second);
        EXPECT_EQ(store->getNumOfOutEdges(outside), 0);
        // Vertices outside the table give an empty range and 0, and they leave no cache entry.
        EXPECT_EQ(store->outEdgeCache.count(outside), 0u);
    }
}

TEST(OutEdges, SetOfIdsCountsEveryVisitedEdge) {
    TempDir dir;
    auto store = loadStore(dir, kHeader + "a 2 4 1000\na 4 6 1001\na 6 0 1002\na 5 0 2000\na 7 0 3000\n");
    std::set<long> ids = {42};
    // Vertices 4, 5 and 6 carry a loop with id 0 each, which enters the set once.
    EXPECT_EQ(store->getSetOfOutEdgesIds(std::set<long>{4, 5, 6}, ids), 6);
    EXPECT_EQ(ids, (std::set<long>{0, 42, 1001, 1002, 2000}));
    std::set<long> single;
    EXPECT_EQ(store->getSetOfOutEdgesIds(2, single), 1);
    EXPECT_EQ(single, std::set<long>{1000});
}

TEST(OutEdges, DistributionLeavesOutVerticesWithTwoOrFewerEdges) {
    TempDir dir;
    // Vertex 2: three edges; 3: two; 5: one edge and its loop; 4: just its loop.
    auto store = loadStore(dir, kHeader + "a 2 3 1000\na 2 0 1001\na 2 0 2000\na 3 0 3000\na 3 0 4000\na 5 6 5000\na 6 0 5001\n");
    std::unordered_map<long, int> degrees = {{2, 99}};
    // Only vertex 2 has more than two out-edges, and the return sums their degrees, giving 3. Its
    // entry of 99 is not overwritten.
    EXPECT_EQ(store->edgeDistribution(degrees), 3);
    EXPECT_EQ(degrees, (std::unordered_map<long, int>{{2, 99}}));  // a present entry keeps its value
    degrees.clear();
    boost::add_edge(store->vertexTable[5], store->vertexTable[0], 6000L, store->graph);
    // Vertex 5 now has 3 edges, so the sum is 3 + 3 = 6.
    EXPECT_EQ(store->edgeDistribution(degrees), 6);
    EXPECT_EQ(degrees, (std::unordered_map<long, int>{{2, 3}, {5, 3}}));
}

}  // namespace
