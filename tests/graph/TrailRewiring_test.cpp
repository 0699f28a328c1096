// Rewiring trails through pattern vertices: the edges, their ids, the edge index, the out-edge
// cache and the path hashes kept for the unique-path count.
#include "GraphFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace {

using namespace graph_test;
using testing_support::TempDir;
using PathHashes = UniquePathsTracer::PathHashes;

// The hash of the ",%d%c" text of all the vertices, h = 5h + c over signed chars, held as the
// signed 32-bit value.
long referenceHash(const std::vector<int>& vertices) {
    std::vector<char> text(16 * vertices.size() + 1, '\0');
    std::size_t used = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        std::snprintf(text.data() + used, text.size() - used, ",%d%c", vertices[i], vertices[i] % 255);
        used = std::strlen(text.data());
    }
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < used; ++i)
        h = 5u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
    return static_cast<long>(static_cast<std::int32_t>(h));
}

// Edge id -> (source, target, id) of every entry of the edge index.
std::map<long, Edge> indexEntries(const RepDataStruct& store) {
    std::map<long, Edge> entries;
    store.edgeIndex.forEach([&](long key, const RepDataStruct::OutEdgeIter& e) {
        entries.emplace(key, Edge{store.getEdgeSourceVertexId(e), store.getEdgeTargetVertexId(e), store.getEdgeId(e)});
    });
    return entries;
}

// The graph's edges without the id-0 loops that loading adds.
std::vector<Edge> trailEdges(const RepDataStruct& store) {
    std::vector<Edge> edges;
    for (const Edge& e : allEdges(store))
        if (!(std::get<0>(e) == std::get<1>(e) && std::get<2>(e) == 0)) edges.push_back(e);
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return std::get<2>(a) < std::get<2>(b); });
    return edges;
}

std::string merge(RepDataStruct& store, const std::vector<long>& ids, const std::set<int>& indices, int length,
                  long pattern) {
    std::ostringstream log;
    testing::internal::CaptureStdout();
    store.mergeSubTrails(ids, indices, length, pattern, log);
    EXPECT_TRUE(log.str().empty());
    return testing::internal::GetCapturedStdout();
}

// Trail 7: x a b c y z, with x 11, a 12, b 13, c 14, y 15, z 16; trail 8: y z, untouched.
// Loading puts an id-0 loop on the vertices 4 to 15, and the index names the one of vertex 4.
const std::string kTrail7 = kHeader +
                            "a 11 12 7000\na 12 13 7001\na 13 14 7002\na 14 15 7003\na 15 16 7004\na 16 0 7005\n"
                            "a 15 16 8000\na 16 0 8001\n";
const Edge kLoop4{4, 4, 0};

TEST(MergeSubTrails, RewiresAnOccurrenceThroughThePatternVertex) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    EXPECT_EQ(merge(*store, {7001}, {0}, 3, 500), ".");

    const std::vector<Edge> rewired = {{11, 500, 7000}, {500, 15, 7001}, {15, 16, 7002}, {16, 0, 7003},
                                       {15, 16, 8000}, {16, 0, 8001}};
    EXPECT_EQ(trailEdges(*store), rewired);
    std::map<long, Edge> expectedIndex = {{0, kLoop4}};
    for (const Edge& e : rewired) expectedIndex.emplace(std::get<2>(e), e);
    EXPECT_EQ(indexEntries(*store), expectedIndex);

    auto& tracer = store->pathTracer;
    ASSERT_EQ(tracer.pathHashes.count(500), 1u);
    EXPECT_EQ(*tracer.pathHashes.at(500), (PathHashes{{7001, referenceHash({12, 13, 14})}}));
    EXPECT_EQ(tracer.currentPattern->first, 500);
    EXPECT_EQ(tracer.currentPath->first, 7001);
    EXPECT_EQ(tracer.pathVertices, (std::vector<int>{12, 13, 14}));
}

TEST(MergeSubTrails, AnOccurrenceThatStartsTheTrailGetsNoEdgeIn) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    EXPECT_EQ(merge(*store, {7000}, {0}, 3, 500), ".");

    const std::vector<Edge> rewired = {{500, 14, 7000}, {14, 15, 7001}, {15, 16, 7002}, {16, 0, 7003},
                                       {15, 16, 8000}, {16, 0, 8001}};
    EXPECT_EQ(trailEdges(*store), rewired);
    std::map<long, Edge> expectedIndex = {{0, kLoop4}};
    for (const Edge& e : rewired) expectedIndex.emplace(std::get<2>(e), e);
    EXPECT_EQ(indexEntries(*store), expectedIndex);
    EXPECT_EQ(*store->pathTracer.pathHashes.at(500), (PathHashes{{7000, referenceHash({11, 12, 13})}}));
}

// Trail 7 with a b c twice: x a b c a b c y.
const std::string kTwice = kHeader + "a 11 12 7000\na 12 13 7001\na 13 14 7002\na 14 12 7003\na 12 13 7004\n"
                                     "a 13 14 7005\na 14 15 7006\na 15 0 7007\n";

TEST(MergeSubTrails, RewiresOneOccurrencePerTrailPerCall) {
    TempDir dir;
    auto store = loadStore(dir, kTwice);
    // Index 0 names the later occurrence: the index decides, not the id.
    EXPECT_EQ(merge(*store, {7004, 7001}, {0, 1}, 3, 500), ".");
    std::vector<long> vertices;
    store->getTrailVertices(7000, vertices);
    EXPECT_EQ(vertices, (std::vector<long>{11, 12, 13, 14, 500, 15}));
    EXPECT_EQ(*store->pathTracer.pathHashes.at(500), (PathHashes{{7004, referenceHash({12, 13, 14})}}));

    // The next call takes the other one.
    EXPECT_EQ(merge(*store, {7001}, {0}, 3, 500), ".");
    vertices.clear();
    store->getTrailVertices(7000, vertices);
    EXPECT_EQ(vertices, (std::vector<long>{11, 500, 500, 15}));
    EXPECT_EQ(store->getTrailLength(edge(*store, 7000)), 4);
    const long hash = referenceHash({12, 13, 14});
    EXPECT_EQ(*store->pathTracer.pathHashes.at(500), (PathHashes{{7001, hash}, {7002, hash}}));
}

TEST(MergeSubTrails, SkipsWhatItCannotRewireAndLeavesTheTrailWhole) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    const std::vector<Edge> edgesBefore = allEdges(*store);
    const auto indexBefore = indexEntries(*store);
    // 7004 with length 3 would need 7006: the trail ends inside it. 9000 has no edge. Indices -1
    // and 5 name no id.
    EXPECT_EQ(merge(*store, {7004, 9000}, {-1, 0, 1, 5}, 3, 500), "");
    EXPECT_EQ(allEdges(*store), edgesBefore);
    EXPECT_EQ(indexEntries(*store), indexBefore);
    EXPECT_EQ(store->pathTracer.pathHashes.at(500)->size(), 0u);  // made, but empty

    // A skipped occurrence does not use up its trail's turn.
    EXPECT_EQ(merge(*store, {7004, 7001}, {0, 1}, 3, 500), ".");
    std::vector<long> vertices;
    store->getTrailVertices(7000, vertices);
    EXPECT_EQ(vertices, (std::vector<long>{11, 500, 15, 16}));
    EXPECT_EQ(store->pathTracer.pathHashes.at(500)->count(7004), 0u);
}

TEST(MergeSubTrails, LongOccurrenceHashesItsFirst201Vertices) {
    // Vertex ids of six digits make 8 characters per vertex: 250 of them run far past 1000.
    constexpr int kLength = 250;
    std::string graph = kHeader + "a 7 100000 3000\n";
    std::vector<int> path;
    for (int i = 0; i < kLength; ++i) {
        const int v = 100000 + i;
        path.push_back(v);
        graph += "a " + std::to_string(v) + " " + std::to_string(v + 1) + " " + std::to_string(3001 + i) + "\n";
    }
    graph += "a 100250 0 3251\n";
    TempDir dir;
    auto store = loadStore(dir, graph);
    EXPECT_EQ(merge(*store, {3001}, {0}, kLength, 150000), ".");

    std::vector<long> vertices;
    store->getTrailVertices(3000, vertices);
    EXPECT_EQ(vertices, (std::vector<long>{7, 150000, 100250}));
    EXPECT_EQ(store->pathTracer.pathVertices.size(), static_cast<std::size_t>(kLength));
    const std::vector<int> first201(path.begin(), path.begin() + 201);
    EXPECT_EQ(*store->pathTracer.pathHashes.at(150000), (PathHashes{{3001, referenceHash(first201)}}));
    EXPECT_NE(referenceHash(first201), referenceHash(path));
    EXPECT_NE(referenceHash(first201), referenceHash(std::vector<int>(path.begin(), path.begin() + 200)));
}

TEST(MergeSubTrails, QueriesAfterRewiringSeeTheNewEdges) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    // Fill the cache for every vertex the rewiring touches.
    for (long v : {11L, 12L, 13L, 14L, 15L, 500L}) store->getNumOfOutEdges(v);
    merge(*store, {7001}, {0}, 3, 500);

    auto outIds = [&](long v) {
        RepDataStruct::OutEdgeRange range;
        store->getOutEdges(v, range);
        std::vector<long> ids;
        for (auto e = range.first; e != range.second; ++e) ids.push_back(store->getEdgeId(e));
        return ids;
    };
    EXPECT_EQ(outIds(11), (std::vector<long>{0, 7000}));
    EXPECT_EQ(outIds(12), (std::vector<long>{0}));
    EXPECT_EQ(outIds(14), (std::vector<long>{0}));
    EXPECT_EQ(outIds(15), (std::vector<long>{7002, 8000, 0}));
    EXPECT_EQ(outIds(500), (std::vector<long>{7001}));
    EXPECT_EQ(store->getNumOfOutEdges(500), 1);

    std::vector<long> occurrences;
    std::set<int> indices;
    std::ostringstream log;
    EXPECT_TRUE(store->findPattern({{11}, {500}, {15}}, occurrences, indices, log));
    EXPECT_EQ(occurrences, (std::vector<long>{7000}));
}

TEST(MergeSubTrails, RenamesTracedEdgesAlongTheTrail) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    auto& hashes = store->pathTracer.pathHashes;
    hashes.emplace(600, std::make_unique<PathHashes>(PathHashes{{7001, 11}, {7003, 33}, {7004, 44}, {8000, 80}}));
    hashes.emplace(700, std::make_unique<PathHashes>(PathHashes{{7003, 73}, {7005, 75}}));
    merge(*store, {7001}, {0}, 3, 500);
    // 7003 moves to 7001, where pattern 600's own entry stays; the rest move up by two.
    EXPECT_EQ(*hashes.at(600), (PathHashes{{7001, 11}, {7002, 44}, {8000, 80}}));
    EXPECT_EQ(*hashes.at(700), (PathHashes{{7001, 73}, {7003, 75}}));
    EXPECT_EQ(*hashes.at(500), (PathHashes{{7001, referenceHash({12, 13, 14})}}));
}

TEST(EdgeProperties, RelabelReindexAndRemove) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    const RepDataStruct::OutEdgeIter yz = edge(*store, 7004);
    const RepDataStruct::OutEdgeIter zEnd = edge(*store, 7005);
    store->getNumOfOutEdges(15);
    store->getNumOfOutEdges(16);

    store->replaceEdgeProperties(7004, 7100);
    EXPECT_EQ(store->getEdgeId(yz), 7100);
    EXPECT_TRUE(edge(*store, 7100) == yz);
    EXPECT_FALSE(store->edgeIndex.contains(7004));
    EXPECT_EQ(store->outEdgeCache.count(15), 0u);

    store->replaceEdgeProperties(7100, 7100);  // the same id: still indexed
    EXPECT_TRUE(edge(*store, 7100) == yz);
    store->replaceEdgeProperties(4242, 4243);  // nothing under the old id
    EXPECT_FALSE(store->edgeIndex.contains(4243));

    // An entry under the new id stays; the edge is relabelled and loses its own entry.
    store->replaceEdgeProperties(7100, 7005);
    EXPECT_EQ(store->getEdgeId(yz), 7005);
    EXPECT_TRUE(edge(*store, 7005) == zEnd);
    EXPECT_FALSE(store->edgeIndex.contains(7100));

    // The three-argument form moves the index only.
    store->replaceEdgeProperties(7005, 7200, yz);
    EXPECT_TRUE(edge(*store, 7200) == yz);
    EXPECT_FALSE(store->edgeIndex.contains(7005));
    EXPECT_EQ(store->getEdgeId(zEnd), 7005);
    EXPECT_EQ(store->outEdgeCache.count(16), 0u);
    store->replaceEdgeProperties(9999, 7200, zEnd);  // 7200 is taken
    EXPECT_TRUE(edge(*store, 7200) == yz);

    store->getNumOfOutEdges(15);
    store->removeEdgeProperties(7200);
    EXPECT_FALSE(store->edgeIndex.contains(7200));
    EXPECT_EQ(store->outEdgeCache.count(15), 0u);
    const std::size_t size = store->edgeIndex.size();
    store->removeEdgeProperties(7200);
    EXPECT_EQ(store->edgeIndex.size(), size);
}

TEST(EdgeProperties, IndexingAfterARelabelDoesNotTakeTheIndexPreparedByLoading) {
    TempDir dir;
    dir.write("g.grp", kTrail7);
    RepDataStruct store(dir.path() + "/", "proj");
    testing::internal::CaptureStdout();
    store.loadGraph(dir.file("g.grp"));
    testing::internal::GetCapturedStdout();
    // Relabel an edge between loading and indexing: the edge count stays the same.
    RepDataStruct::OutEdgeIter e = boost::out_edges(store.vertexTable[11], store.graph).first;
    store.replaceEdgeProperties(7000, 7000, e);
    store.replaceEdgeProperties(7000, 7900);
    store.indexTrails();
    EXPECT_TRUE(edge(store, 7900) == e);
    EXPECT_FALSE(store.edgeIndex.contains(7000));
}

TEST(MatchTrailSequence, FollowsTheTrailFromTheStart) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    const std::vector<std::tuple<long, std::vector<long>, bool>> cases = {
        {7001, {12, 13, 14}, true},
        {7001, {12, 0, 14}, true},
        {7001, {0, 0, 0, 0}, true},
        {7001, {12, 14}, false},
        {7001, {13}, false},
        {7000, {}, true},
        {7004, {15, 16, 99, 98}, true},  // longer than the trail: true at its end
        {7005, {16, 42}, true},
        {7004, {15, 42}, false},
        {7004, {0, 16, 0}, true},
    };
    for (const auto& [start, sequence, matches] : cases)
        EXPECT_EQ(store->matchTrailSequence(sequence, edge(*store, start)), matches) << start << " " << sequence.size();
}

TEST(RewiredPattern, AddsUnindexedMembershipEdges) {
    TempDir dir;
    auto store = loadStore(dir, kTrail7);
    for (long v : {4L, 9L, 17L}) {
        store->getNumOfOutEdges(v);
        store->outEdgeIds(v);
    }
    const auto indexBefore = indexEntries(*store);

    store->rewiredPattern(600, {4, 0, 9}, {17});
    const std::vector<Edge> added = {{4, 600, 0}, {9, 600, -2}, {17, 600, -1}};
    std::vector<Edge> intoPattern;
    for (const Edge& e : allEdges(*store))
        if (std::get<1>(e) == 600) intoPattern.push_back(e);
    EXPECT_EQ(intoPattern, added);
    EXPECT_EQ(indexEntries(*store), indexBefore);  // 0 still names vertex 4's loop
    EXPECT_EQ(store->getNumOfOutEdges(4), 2);
    EXPECT_EQ(store->getNumOfOutEdges(9), 2);
    EXPECT_EQ(store->getNumOfOutEdges(17), 1);
    // The id vectors kept from before take the new ids in, each once.
    EXPECT_EQ(store->outEdgeIds(4), (std::vector<long>{0}));
    EXPECT_EQ(store->outEdgeIds(9), (std::vector<long>{-2, 0}));
    EXPECT_EQ(store->outEdgeIds(17), (std::vector<long>{-1}));
}

// Several trails rewired again and again, as the engine does: findPattern, then mergeSubTrails
// until no occurrence is left, for one pattern after another. After each pattern the trails are
// what replacing its occurrences from left to right gives, their ids run on from the base id, and
// the index names exactly the trail edges (and, under 0, vertex 4's loop).
class RewiringInvariants : public testing::Test {
protected:
    using Trail = std::vector<long>;

    static void replaceOccurrences(Trail& trail, const Trail& pattern, long vertex) {
        Trail out;
        for (std::size_t i = 0; i < trail.size();) {
            if (i + pattern.size() <= trail.size() && std::equal(pattern.begin(), pattern.end(), trail.begin() + static_cast<long>(i))) {
                out.push_back(vertex);
                i += pattern.size();
            } else {
                out.push_back(trail[i++]);
            }
        }
        trail = out;
    }

    void expectConsistent(RepDataStruct& store, const std::map<long, Trail>& trails) {
        std::map<long, Edge> byId;
        for (const Edge& e : trailEdges(store)) EXPECT_TRUE(byId.emplace(std::get<2>(e), e).second) << std::get<2>(e);
        std::map<long, Edge> expectedIndex = byId;
        expectedIndex.emplace(0, kLoop4);
        EXPECT_EQ(indexEntries(store), expectedIndex);

        std::size_t total = 0;
        for (const auto& [base, vertices] : trails) {
            SCOPED_TRACE(base);
            total += vertices.size();
            for (std::size_t k = 0; k < vertices.size(); ++k) {
                const long id = base + static_cast<long>(k);
                ASSERT_EQ(byId.count(id), 1u) << id;
                const Edge& e = byId.at(id);
                EXPECT_EQ(std::get<0>(e), vertices[k]) << id;
                EXPECT_EQ(std::get<1>(e), k + 1 < vertices.size() ? vertices[k + 1] : 0) << id;
            }
            EXPECT_EQ(byId.count(base + static_cast<long>(vertices.size())), 0u);
        }
        EXPECT_EQ(total, byId.size());  // no stray edges

        // Each vertex's out-edge ids as its out-edge list holds them; asking keeps them all
        // cached, so the next rewiring updates them rather than making them afresh.
        for (long v = 0; v < 110; ++v) {
            std::set<long> listed;
            auto [e, end] = boost::out_edges(store.vertexTable[static_cast<std::size_t>(v)], store.graph);
            for (; e != end; ++e) listed.insert(store.getEdgeId(e));
            EXPECT_EQ(store.outEdgeIds(v), std::vector<long>(listed.begin(), listed.end())) << v;
        }
    }
};

TEST_F(RewiringInvariants, TrailsStayConsecutiveAndIndexed) {
    std::map<long, Trail> trails = {
        {1000, {5, 6, 5, 6, 5, 7}}, {2000, {7, 5, 6, 5}}, {3000, {5, 6, 5}}, {4000, {5, 5, 6, 5, 6, 5, 6, 8}},
        {5000, {7, 8}}, {6000, {6, 5, 6, 5, 6, 5, 6, 5, 6}},
    };
    std::string graph = kHeader;
    for (const auto& [base, vertices] : trails)
        for (std::size_t k = 0; k < vertices.size(); ++k)
            graph += "a " + std::to_string(vertices[k]) + " " + std::to_string(k + 1 < vertices.size() ? vertices[k + 1] : 0) +
                     " " + std::to_string(base + static_cast<long>(k)) + "\n";
    TempDir dir;
    auto store = loadStore(dir, graph);
    expectConsistent(*store, trails);

    const std::vector<std::pair<Trail, long>> patterns = {{{5, 6, 5}, 100}, {{6, 5}, 101}, {{100, 101}, 102}, {{7, 8}, 103}};
    for (const auto& [pattern, vertex] : patterns) {
        SCOPED_TRACE(vertex);
        std::vector<std::set<long>> sets;
        for (long v : pattern) sets.push_back({v});
        std::ostringstream log;
        int calls = 0;
        for (;; ++calls) {
            ASSERT_LT(calls, 20);
            std::vector<long> occurrences;
            std::set<int> indices;
            if (!store->findPattern(sets, occurrences, indices, log)) break;
            merge(*store, occurrences, indices, static_cast<int>(pattern.size()), vertex);
        }
        EXPECT_GT(calls, 0);
        for (auto& [base, vertices] : trails) replaceOccurrences(vertices, pattern, vertex);
        expectConsistent(*store, trails);

        // The pattern's path hashes sit on the edges that now leave its vertex.
        std::vector<int> patternVertices(pattern.begin(), pattern.end());
        PathHashes expected;
        RepDataStruct::OutEdgeRange range;
        store->getOutEdges(vertex, range);
        for (auto e = range.first; e != range.second; ++e) expected.emplace(store->getEdgeId(e), referenceHash(patternVertices));
        EXPECT_EQ(*store->pathTracer.pathHashes.at(vertex), expected);
    }
    EXPECT_EQ(trails.at(3000), (Trail{100}));
    EXPECT_EQ(trails.at(5000), (Trail{103}));
}

}  // namespace
