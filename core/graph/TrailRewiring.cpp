// Rewiring trails through pattern vertices, keeping the edge index, the out-edge cache and the
// path hashes of the unique-path count in step with the graph.
#include "graph/RepDataStruct.h"

#include "util/ElementHash.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using OutEdgeIter = RepDataStruct::OutEdgeIter;
using PathHashes = UniquePathsTracer::PathHashes;

// Trail t's edges have the ids t * 1000 + position.
constexpr long kTrailSpan = 1000;
// A path hash covers at most this many vertices, like the signatures of sequences.
constexpr std::size_t kPathHashVertices = 201;
// Bucket hint for a pattern's map of path hashes.
constexpr std::size_t kPathHashBuckets = 100;

// Kept as the signed 32-bit value, the way signatures are stored, so the two kinds of hash can meet.
long pathHash(const std::vector<int>& vertices) {
    tessel::ElementHash h;
    const std::size_t n = std::min(vertices.size(), kPathHashVertices);
    for (std::size_t i = 0; i < n; ++i) h.append(vertices[i]);
    return static_cast<long>(static_cast<std::int32_t>(h.value()));
}

bool isVertexId(long id) { return id >= 0 && id < MAX_VERTICES; }

// Whether the trail holds all `length` edges of the occurrence that starts at first. The rewiring
// takes them out one by one, so one missing edge would leave half a trail behind.
bool holdsOccurrence(const RepDataStruct& store, OutEdgeIter first, int length) {
    for (int i = 1; i < length; ++i)
        if (store.trailMoveForwards(first)) return false;
    return true;
}

}  // namespace

void RepDataStruct::replaceEdgeProperties(long oldId, long newId) {
    const OutEdgeIter* indexed = edgeIndex.find(oldId);
    if (!indexed) return;
    const OutEdgeIter e = *indexed;  // a copy: inserting may move the table
    forgetVertex(getEdgeSourceVertexId(e));
    noteChangedTrail(oldId);
    noteChangedTrail(newId);
    // The edge count stays, but the prepared index no longer matches the labels.
    loadedIndexValid_ = false;
    loadedIndex_.clear();
    // Inserting first and erasing after would drop the only entry.
    if (oldId == newId) return;
    edgeIndex.insert(newId, e);
    boost::put(boost::edge_capacity, graph, *e, newId);
    noteOutEdgeId(getEdgeSourceVertexId(e), oldId, -1);
    noteOutEdgeId(getEdgeSourceVertexId(e), newId, +1);
    edgeIndex.erase(oldId);
}

void RepDataStruct::replaceEdgeProperties(long oldId, long newId, const OutEdgeIter& edge) {
    noteChangedTrail(oldId);
    noteChangedTrail(newId);
    if (const OutEdgeIter* indexed = edgeIndex.find(oldId)) {
        forgetVertex(getEdgeSourceVertexId(*indexed));
        edgeIndex.erase(oldId);
    }
    edgeIndex.insert(newId, edge);
}

void RepDataStruct::removeEdgeProperties(long id) {
    const OutEdgeIter* indexed = edgeIndex.find(id);
    if (!indexed) return;
    forgetVertex(getEdgeSourceVertexId(*indexed));
    noteChangedTrail(id);
    edgeIndex.erase(id);
}

bool RepDataStruct::matchTrailSequence(const std::vector<long>& sequence, const OutEdgeIter& start) const {
    OutEdgeIter e = start;
    for (long element : sequence) {
        if (element != 0 && element != getEdgeSourceVertexId(e)) return false;
        if (trailMoveForwards(e)) return true;
    }
    return true;
}

void RepDataStruct::rewiredPattern(long patternVertex, const std::vector<long>& sequence,
                                   const std::vector<long>& fillers) {
    if (!isVertexId(patternVertex)) return;
    const Vertex pattern = vertexTable[static_cast<std::size_t>(patternVertex)];
    loadedIndexValid_ = false;
    loadedIndex_.clear();
    const NotingIdChanges noting(idChangesNoted_);
    std::size_t filler = 0;
    for (std::size_t j = 0; j < sequence.size(); ++j) {
        long element = sequence[j];
        if (element == 0) {
            // A slot with no filler left has no vertex to join.
            if (filler == fillers.size()) continue;
            element = fillers[filler++];
        }
        if (!isVertexId(element)) continue;
        boost::add_edge(vertexTable[static_cast<std::size_t>(element)], pattern, -static_cast<long>(j), graph);
        forgetVertex(element);
        noteOutEdgeId(element, -static_cast<long>(j), +1);
    }
}

void RepDataStruct::renameTracedEdge(long oldId, long newId) {
    if (oldId == newId) return;
    for (auto& [pattern, hashes] : pathTracer.pathHashes) {
        if (!hashes) continue;
        auto found = hashes->find(oldId);
        if (found == hashes->end()) continue;
        const long value = found->second;
        hashes->erase(found);
        hashes->emplace(newId, value);
    }
}

void RepDataStruct::mergeSubTrails(const std::vector<long>& occurrences, const std::set<int>& indices, int length,
                                   long patternId, std::ostream&) {
    UniquePathsTracer& tracer = pathTracer;
    auto entry = tracer.pathHashes.find(patternId);
    if (entry == tracer.pathHashes.end())
        entry = tracer.pathHashes.emplace(patternId, std::make_unique<PathHashes>(kPathHashBuckets)).first;
    tracer.currentPattern = entry;
    PathHashes& hashes = *entry->second;
    if (length < 1 || !isVertexId(patternId)) return;

    const Vertex pattern = vertexTable[static_cast<std::size_t>(patternId)];
    // Edges go and come below; the count may even stay the same, so the prepared index is stale.
    loadedIndexValid_ = false;
    loadedIndex_.clear();

    const NotingIdChanges noting(idChangesNoted_);
    std::set<long> doneTrails;
    long progress = 0;
    for (int u : indices) {
        if (u < 0 || static_cast<std::size_t>(u) >= occurrences.size()) continue;
        const long first = occurrences[static_cast<std::size_t>(u)];
        OutEdgeIter e;
        if (!eid2edgeIter(first, e)) continue;
        const long base = first - first % kTrailSpan;
        if (doneTrails.count(base) || !holdsOccurrence(*this, e, length)) continue;
        doneTrails.insert(base);

        tracer.pathVertices.clear();
        const auto traced = hashes.emplace(first, 0).first;
        tracer.currentPath = traced;

        // The edge into the occurrence, x -> w1, becomes x -> pattern under the same id. The index
        // moves to the new edge while the old one still exists to say whose cache to drop. The
        // ids of x's out-edges stay as they were.
        OutEdgeIter before = e;
        if (!trailMoveBackwards(before)) {
            const long beforeId = getEdgeId(before);
            const Vertex x = boost::source(*before, graph);
            boost::add_edge(x, pattern, beforeId, graph);
            replaceEdgeProperties(beforeId, beforeId, lastOutEdge(x));
            boost::remove_edge(before, graph);
        }

        // The occurrence's edges up to its last one go (each unindexed before it is erased).
        for (int i = 1; i < length; ++i) {
            const OutEdgeIter inner = e;
            trailMoveForwards(e);  // holdsOccurrence saw the next edge
            tracer.pathVertices.push_back(getEdgeSourceVertexId(inner));
            removeEdgeProperties(getEdgeId(inner));
            noteOutEdgeId(getEdgeSourceVertexId(inner), getEdgeId(inner), -1);
            boost::remove_edge(inner, graph);
        }

        // The last edge, wL -> y, becomes pattern -> y, taking the occurrence's first id.
        const OutEdgeIter last = e;
        bool trailEnds = trailMoveForwards(e);
        const long lastId = getEdgeId(last);
        long newId = first;
        boost::add_edge(pattern, boost::target(*last, graph), newId, graph);
        const OutEdgeIter out = lastOutEdge(pattern);
        tracer.pathVertices.push_back(getEdgeSourceVertexId(last));
        removeEdgeProperties(lastId);
        noteOutEdgeId(getEdgeSourceVertexId(last), lastId, -1);
        boost::remove_edge(last, graph);
        forgetVertex(patternId);
        noteOutEdgeId(patternId, newId, +1);

        traced->second = pathHash(tracer.pathVertices);
        replaceEdgeProperties(lastId, newId, out);
        renameTracedEdge(lastId, newId);

        // The rest of the trail moves up by length - 1, in trail order, so each new id is free
        // (an occurrence of one vertex moves nothing: every later id stays as it is).
        while (!trailEnds && length > 1) {
            const OutEdgeIter next = e;
            ++newId;
            trailEnds = trailMoveForwards(e);
            const long oldId = getEdgeId(next);
            replaceEdgeProperties(oldId, newId);
            renameTracedEdge(oldId, newId);
        }
        // Renaming may have rehashed the map under currentPath; the occurrence's entry stays.
        tracer.currentPath = hashes.find(first);

        printProgress(progress, 200, 1);
        ++progress;
    }
}
