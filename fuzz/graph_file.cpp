// The graph store's loading of a project: a graph file, then an index file, then the edge index,
// as RepDataStruct::deserialize does. An input is the graph file, optionally followed by a line
// "@@" and the index file.
#include "FuzzSupport.h"

#include "graph/RepDataStruct.h"
#include "util/FatalError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Makes the store as a fresh one would be for loading: no edges, no lexicon, nothing indexed.
// A new store per input would spend most of the time making its 200 000 vertices.
void emptyStore(RepDataStruct& store, bool indexed) {
    // A load that failed before its trails were indexed leaves the index it prepared while
    // reading; indexing drops it.
    if (!indexed) store.indexTrails();
    // Edges leave only vertices up to the highest source read (the loops of loading included).
    const std::size_t last = std::min(static_cast<std::size_t>(std::max(store.uniqueId, 0)), store.vertexTable.size() - 1);
    for (std::size_t v = 0; v <= last; ++v) boost::clear_out_edges(store.vertexTable[v], store.graph);
    store.edgeIndex.clear();
    decltype(store.outEdgeCache)().swap(store.outEdgeCache);
    store.wordToId.clear();
    std::vector<std::string>().swap(store.idToWord);
    store.numTrails = 0;
    store.totalLetters = 0;
    store.uniqueId = 0;
    // Now and then, make sure that no edge was left behind.
    static unsigned calls = 0;
    if (++calls % 1024 == 0 && store.numEdges() != 0) {
        std::fprintf(stderr, "fuzz_graph_file: edges left after emptying the store\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static RepDataStruct* store = new RepDataStruct("", "fuzz");
    const fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
    const auto parts = fuzz::splitParts(fuzz::bytes(data, size), 2);
    const std::string graphFile = dir.write("graph.dat", parts[0]);
    const std::string indexFile = dir.write("index.idx", parts.size() > 1 ? parts[1] : std::string_view());
    try {
        store->loadGraph(graphFile);
        store->loadIndex(indexFile);
    } catch (const tessel::FatalError&) {
        // Emptied at once, so that what the input made is freed within its own run (libFuzzer
        // takes memory kept past a run for a leak).
        emptyStore(*store, false);
        return 0;
    }
    store->indexTrails();

    // Every indexed edge exists and carries its id.
    store->edgeIndex.forEach([&](long id, const RepDataStruct::OutEdgeIter& e) {
        if (store->getEdgeId(e) != id) {
            std::fprintf(stderr, "fuzz_graph_file: edge index entry %ld names an edge with id %ld\n", id,
                         store->getEdgeId(e));
            std::abort();
        }
    });
    emptyStore(*store, true);
    return 0;
}
