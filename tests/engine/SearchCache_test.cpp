// The search cache against the graph store's own answers: out-edges of vertex sets, and the
// trails it walked once, read again after rewirings that touched some trails and not others.
#include "engine/SearchCache.h"

#include "../graph/GraphFiles.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace graph_test;
using testing_support::TempDir;

// Trails 7 (x a b c y z), 8 (y z), 9 (a b c y) and 12 (b c a), with x 11, a 12, b 13, c 14, y 15,
// z 16. Loading puts an id-0 loop on every vertex from 4 on, so sets of them share that id.
const std::string kTrails = kHeader +
                            "a 11 12 7000\na 12 13 7001\na 13 14 7002\na 14 15 7003\na 15 16 7004\na 16 0 7005\n"
                            "a 15 16 8000\na 16 0 8001\n"
                            "a 12 13 9000\na 13 14 9001\na 14 15 9002\na 15 0 9003\n"
                            "a 13 14 12000\na 14 12 12001\na 12 0 12002\n";
const std::vector<long> kBases = {7000, 8000, 9000, 12000};

void merge(RepDataStruct& store, const std::vector<long>& ids, int length, long pattern) {
    std::ostringstream log;
    std::set<int> indices;
    for (int i = 0; i < static_cast<int>(ids.size()); ++i) indices.insert(i);
    testing::internal::CaptureStdout();
    store.mergeSubTrails(ids, indices, length, pattern, log);
    testing::internal::GetCapturedStdout();
}

// Every position of every trail, and one past its end, read through the cache and walked on the
// graph.
void expectTrailsAsWalked(tessel::SearchCache& cache, RepDataStruct& store) {
    for (long base : kBases) {
        std::vector<long> walked;
        store.getTrailVertices(base, walked);
        for (std::size_t at = 0; at <= walked.size(); ++at) {
            const long id = base + static_cast<long>(at);
            std::vector<long> read;
            const bool found = cache.trailVertices(id, 1000, read);
            EXPECT_EQ(found, at < walked.size()) << id;
            EXPECT_EQ(read, std::vector<long>(walked.begin() + static_cast<long>(std::min(at, walked.size())), walked.end()))
                << id;
            EXPECT_EQ(cache.sourceOf(id), at < walked.size() ? walked[at] : -1) << id;
            EXPECT_EQ(cache.onTrailRun(id), at < walked.size()) << id;
        }
    }
}

TEST(SearchCache, OutEdgesOfVertexSetsAreTheGraphsUnion) {
    TempDir dir;
    auto store = loadStore(dir, kTrails);
    tessel::SearchCache cache(*store);
    const std::vector<std::set<long>> sets = {
        {}, {12}, {12, 13}, {11, 12, 13, 14, 15, 16}, {3, 14}, {14, 16, 15}, {13, 2}, {12, 16}};
    for (const auto& vertices : sets) {
        std::set<long> expected;
        store->getSetOfOutEdgesIds(vertices, expected);
        const tessel::EdgeIds& ids = cache.outEdges(vertices);
        EXPECT_EQ(ids, tessel::EdgeIds(expected.begin(), expected.end())) << vertices.size() << " vertices";
    }
}

TEST(SearchCache, TrailsReadAsTheGraphWalksThemAcrossRewirings) {
    TempDir dir;
    auto store = loadStore(dir, kTrails);
    tessel::SearchCache cache(*store);
    expectTrailsAsWalked(cache, *store);

    // a b c of trails 9 and 7 become 500: trail 7 shortens and its later ids move up; 8 and 12
    // keep what was read of them.
    merge(*store, {9000, 7001}, 3, 500);
    expectTrailsAsWalked(cache, *store);

    // A pattern added elsewhere changes out-edges but no trail; then the start of trail 12.
    store->rewiredPattern(501, {13, 14}, {});
    expectTrailsAsWalked(cache, *store);
    merge(*store, {12000}, 2, 501);
    expectTrailsAsWalked(cache, *store);

    // Indexing the trails again starts a new edge index: the cache walks every trail afresh.
    store->indexTrails();
    store->forgetVertex(11);
    expectTrailsAsWalked(cache, *store);
}

}  // namespace
