// Small hand-made graph and index files for the graph store's tests, and a loader that keeps
// the loading messages off the test output.
#pragma once

#include "graph/RepDataStruct.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace graph_test {

inline const std::string kHeader = "n 4\nm 0\ns 1\nt 1\n";

// Two sentences "b a #" and "a c #" with # 1, a 2, b 3, c 4, as the corpus tool writes them.
inline const std::string kExampleGraph = kHeader + "a 3\t2\t1000\na 2\t0\t1001\na 2\t4\t2000\na 4\t0\t2001\n";
inline const std::string kExampleIndex = "<EOL> 0\n# 1\na 2\nb 3\nc 4\n";

// Loads the graph text (and an index when given) into a fresh store, with the trails indexed.
inline std::unique_ptr<RepDataStruct> loadStore(const testing_support::TempDir& dir, const std::string& graph,
                                                const std::string& index = "") {
    auto store = std::make_unique<RepDataStruct>(dir.path() + "/", "proj");
    dir.write("g.grp", graph);
    testing::internal::CaptureStdout();
    store->loadGraph(dir.file("g.grp"));
    if (!index.empty()) {
        dir.write("g.idx", index);
        store->loadIndex(dir.file("g.idx"));
    }
    store->indexTrails();
    testing::internal::GetCapturedStdout();
    return store;
}

using Edge = std::tuple<int, int, long>;  // source, target, edge id

// Every edge of the graph in vertex order, then out-edge list order.
inline std::vector<Edge> allEdges(const RepDataStruct& store) {
    std::vector<Edge> edges;
    for (int v = 0; v < MAX_VERTICES; ++v) {
        auto [e, end] = boost::out_edges(store.vertexTable[static_cast<std::size_t>(v)], store.graph);
        for (; e != end; ++e)
            edges.emplace_back(store.getEdgeSourceVertexId(e), store.getEdgeTargetVertexId(e), store.getEdgeId(e));
    }
    return edges;
}

// The edge with the id, which the test expects to exist.
inline RepDataStruct::OutEdgeIter edge(const RepDataStruct& store, long id) {
    RepDataStruct::OutEdgeIter e;
    EXPECT_TRUE(store.eid2edgeIter(id, e)) << "no edge " << id;
    return e;
}

}  // namespace graph_test
