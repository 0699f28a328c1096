// The graph store's loading of a project: a graph file, then an index file, then the edge index,
// as RepDataStruct::deserialize does. An input is the graph file, optionally followed by a line
// "@@" and the index file.
#include "FuzzSupport.h"

#include "graph/RepDataStruct.h"
#include "util/FatalError.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RepDataStruct* store = &fuzz::graphStore();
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
        fuzz::emptyGraphStore(*store, false);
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
    fuzz::emptyGraphStore(*store, true);
    return 0;
}
