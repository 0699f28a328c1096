// The graph store saved whole for a checkpoint. Out-edge lists keep their order (walks and the
// graph file follow it), and the edge index names each edge by its source vertex and place in
// that vertex's list, since after rewiring an id may be indexed under another edge than the first
// of its id, or under none.
#include "graph/RepDataStruct.h"

#include "util/StateStream.h"

#include <unordered_map>

namespace {

constexpr std::uint64_t kGraphMark = 0x7465737367726170ULL;  // "tessgrap"

}  // namespace

void RepDataStruct::saveState(tessel::StateWriter& out) const {
    out.put(kGraphMark);
    out.putCount(idToWord.size());
    for (const std::string& word : idToWord) out.putString(word);
    out.putCount(wordToId.size());
    for (const auto& [word, id] : wordToId) {
        out.putString(word);
        out.put(id);
    }

    // Each edge by (source vertex, place in its out-edge list).
    std::unordered_map<const void*, std::pair<int, int>> placeOf;
    out.putCount(vertexTable.size());
    for (std::size_t v = 0; v < vertexTable.size(); ++v) {
        auto [e, end] = boost::out_edges(vertexTable[v], graph);
        std::vector<std::pair<int, long>> edges;
        for (int place = 0; e != end; ++e, ++place) {
            placeOf.emplace((*e).get_property(), std::make_pair(static_cast<int>(v), place));
            edges.emplace_back(getEdgeTargetVertexId(e), getEdgeId(e));
        }
        out.putVector(edges);
    }
    std::vector<std::pair<long, std::pair<int, int>>> indexed;
    indexed.reserve(edgeIndex.size());
    edgeIndex.forEach([&](long id, const OutEdgeIter& e) { indexed.emplace_back(id, placeOf.at((*e).get_property())); });
    out.putVector(indexed);

    out.put(numTrails);
    out.put(totalLetters);
    out.put(uniqueId);
    out.put(uniqueIdAfterLoad_);
    out.put(highestTargetRead_);

    tessel::putUnorderedMap(out, pathTracer.pathHashes,
                            [](tessel::StateWriter& w, long pattern, const std::unique_ptr<UniquePathsTracer::PathHashes>& hashes) {
                                w.put(pattern);
                                w.put(static_cast<bool>(hashes));
                                if (hashes)
                                    tessel::putUnorderedMap(w, *hashes, [](tessel::StateWriter& x, long edge, long hash) {
                                        x.put(edge);
                                        x.put(hash);
                                    });
                            });
}

void RepDataStruct::restoreState(tessel::StateReader& in) {
    if (in.get<std::uint64_t>() != kGraphMark) in.fail("no graph where one belongs");
    if (numEdges() != 0 || !idToWord.empty()) in.fail("the graph store is not empty");
    const std::size_t words = in.getCount(8);
    idToWord.reserve(words);
    for (std::size_t i = 0; i < words; ++i) idToWord.push_back(in.getString());
    const std::size_t entries = in.getCount(16);
    for (std::size_t i = 0; i < entries; ++i) {
        std::string word = in.getString();
        wordToId.emplace_hint(wordToId.end(), std::move(word), in.get<long>());
    }

    const std::size_t vertices = in.getCount(8);
    if (vertices != vertexTable.size()) in.fail("the graph has another number of vertices");
    std::vector<std::size_t> firstOf(vertices + 1, 0);
    std::vector<OutEdgeIter> added;
    for (std::size_t v = 0; v < vertices; ++v) {
        firstOf[v] = added.size();
        const auto edges = in.getVector<std::pair<int, long>>();
        const Vertex from = vertexTable[v];
        for (const auto& [target, id] : edges) {
            if (target < 0 || static_cast<std::size_t>(target) >= vertices) in.fail("an edge ends outside the graph");
            boost::add_edge(from, vertexTable[static_cast<std::size_t>(target)], id, graph);
            added.push_back(lastOutEdge(from));
        }
    }
    firstOf[vertices] = added.size();
    const auto indexed = in.getVector<std::pair<long, std::pair<int, int>>>();
    edgeIndex.clear();
    edgeIndex.reserve(indexed.size());
    for (const auto& [id, place] : indexed) {
        const auto [vertex, k] = place;
        if (vertex < 0 || static_cast<std::size_t>(vertex) >= vertices || k < 0 ||
            firstOf[static_cast<std::size_t>(vertex)] + static_cast<std::size_t>(k) >= firstOf[static_cast<std::size_t>(vertex) + 1])
            in.fail("an indexed edge is not in the graph");
        edgeIndex.insert(id, added[firstOf[static_cast<std::size_t>(vertex)] + static_cast<std::size_t>(k)]);
    }
    loadedIndex_.clear();
    loadedIndexValid_ = false;

    numTrails = in.get<int>();
    totalLetters = in.get<long>();
    uniqueId = in.get<int>();
    uniqueIdAfterLoad_ = in.get<int>();
    highestTargetRead_ = in.get<int>();

    tessel::getUnorderedMap(in, pathTracer.pathHashes, 9, [](tessel::StateReader& r) {
        const long pattern = r.get<long>();
        std::unique_ptr<UniquePathsTracer::PathHashes> hashes;
        if (r.get<bool>()) {
            hashes = std::make_unique<UniquePathsTracer::PathHashes>();
            tessel::getUnorderedMap(r, *hashes, 16, [](tessel::StateReader& x) {
                const long edge = x.get<long>();
                return std::make_pair(edge, x.get<long>());
            });
        }
        return std::make_pair(pattern, std::move(hashes));
    });
    outEdgeCache.clear();
    outEdgeIdCache_.clear();
    ++generation_;
}
