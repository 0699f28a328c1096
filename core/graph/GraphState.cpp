// The graph store saved whole for a checkpoint. Out-edge lists keep their order (walks and the
// graph file follow it), and the edge index names each edge by its source vertex and place in
// that vertex's list, since after rewiring an id may be indexed under another edge than the first
// of its id, or under none.
#include "graph/RepDataStruct.h"

#include "util/StateStream.h"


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

    // Each edge by (source vertex, place in its out-edge list); the vertices with out-edges only.
    // An edge is entered in the index list when the index names it under its id.
    out.putCount(vertexTable.size());
    // Every vertex with out-edges is a word, pattern or class, whose id is at most uniqueId (new
    // ids are taken above it); the vertices past it are not visited.
    const std::size_t bound = std::min(
        vertexTable.size(), static_cast<std::size_t>(std::max({uniqueId, uniqueIdAfterLoad_, highestTargetRead_, 0})) + 1);
    std::vector<int> sources;
    for (std::size_t v = 0; v < bound; ++v)
        if (boost::out_degree(vertexTable[v], graph) > 0) sources.push_back(static_cast<int>(v));
    out.putVector(sources);
    std::vector<std::pair<int, long>> edges;
    std::vector<const void*> properties;
    std::vector<std::pair<long, std::pair<int, int>>> indexed;
    indexed.reserve(edgeIndex.size());
    constexpr std::size_t kAhead = 8;  // index slots fetched ahead of their lookup
    for (const int v : sources) {
        auto [e, end] = boost::out_edges(vertexTable[static_cast<std::size_t>(v)], graph);
        edges.clear();
        properties.clear();
        for (; e != end; ++e) {
            edges.emplace_back(getEdgeTargetVertexId(e), getEdgeId(e));
            properties.push_back((*e).get_property());
        }
        for (std::size_t k = 0; k < std::min(kAhead, edges.size()); ++k) edgeIndex.prefetch(edges[k].second);
        for (std::size_t k = 0; k < edges.size(); ++k) {
            if (k + kAhead < edges.size()) edgeIndex.prefetch(edges[k + kAhead].second);
            const long id = edges[k].second;
            const OutEdgeIter* named = edgeIndex.find(id);
            if (named && (**named).get_property() == properties[k])
                indexed.emplace_back(id, std::make_pair(v, static_cast<int>(k)));
        }
        out.putVector(edges);
    }
    if (indexed.size() != edgeIndex.size())
        throw tessel::FatalError("the edge index names " + std::to_string(edgeIndex.size() - indexed.size()) +
                                 " edges that are not in the graph; the learning state cannot be saved");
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

    const std::size_t vertices = in.getCount(0);
    if (vertices != vertexTable.size()) in.fail("the graph has another number of vertices");
    const auto sources = in.getVector<int>();
    // firstOf[v] .. firstOf[v + 1]: the edges of vertex v in added.
    std::vector<std::size_t> firstOf(vertices + 1, 0);
    std::vector<OutEdgeIter> added;
    std::size_t next = 0;
    for (std::size_t v = 0; v < vertices; ++v) {
        firstOf[v] = added.size();
        if (next == sources.size() || sources[next] != static_cast<int>(v)) continue;
        ++next;
        const auto edges = in.getVector<std::pair<int, long>>();
        const Vertex from = vertexTable[v];
        for (const auto& [target, id] : edges) {
            if (target < 0 || static_cast<std::size_t>(target) >= vertices) in.fail("an edge ends outside the graph");
            boost::add_edge(from, vertexTable[static_cast<std::size_t>(target)], id, graph);
            added.push_back(lastOutEdge(from));
        }
    }
    if (next != sources.size()) in.fail("the vertices with edges are not in ascending order");
    firstOf[vertices] = added.size();
    const auto indexed = in.getVector<std::pair<long, std::pair<int, int>>>();
    newEdgeIndexEpoch();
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
    idChanges_.clear();
    ++generation_;
}
