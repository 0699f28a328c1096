// Finding edges by id, stepping along trails, and the cached out-edge queries of vertices.
#include "graph/RepDataStruct.h"

#include <algorithm>
#include <climits>

// Copies the iterator indexed under id into e and returns true. When id is not indexed it returns
// false and leaves e unchanged, which the trail moves below rely on.
bool RepDataStruct::eid2edgeIter(long id, OutEdgeIter& e) const {
    const OutEdgeIter* found = edgeIndex.find(id);
    if (!found) return false;
    e = *found;
    return true;
}

// The return value is inverted: true means the trail has ended, and e stays on its last edge.
// Trail edges carry consecutive ids, so from 3002 it looks up 3003 and, if found, moves e there
// and returns false. At LONG_MAX it stops rather than overflow id + 1.
bool RepDataStruct::trailMoveForwards(OutEdgeIter& e) const {
    const long id = getEdgeId(e);
    return id == LONG_MAX || !eid2edgeIter(id + 1, e);
}

// Works like trailMoveForwards but steps to id - 1. It returns true at the trail's first edge, or
// at LONG_MIN.
bool RepDataStruct::trailMoveBackwards(OutEdgeIter& e) const {
    const long id = getEdgeId(e);
    return id == LONG_MIN || !eid2edgeIter(id - 1, e);
}

// Counts e and every edge after it. Example: with e at 3002, and 3003 and 3004 present but not
// 3005, the length is 3.
int RepDataStruct::getTrailLength(const OutEdgeIter& e) const {
    OutEdgeIter walk = e;
    int length = 1;
    while (!trailMoveForwards(walk)) ++length;
    return length;
}

// Appends, without clearing vertices, the source of each edge from id to the trail's end. The last
// edge's target is not added. If id is not indexed, nothing is appended.
void RepDataStruct::getTrailVertices(long id, std::vector<long>& vertices) const {
    OutEdgeIter e;
    if (!eid2edgeIter(id, e)) return;
    do vertices.push_back(getEdgeSourceVertexId(e));
    while (!trailMoveForwards(e));
}

// Ids outside [0, MAX_VERTICES) give an empty default range. Otherwise the range and the
// out-degree are computed on the first request and then served from outEdgeCache while its entry
// exists.
void RepDataStruct::getOutEdges(long vertexId, OutEdgeRange& range) {
    if (vertexId < 0 || vertexId >= MAX_VERTICES) {
        range = OutEdgeRange();
        return;
    }
    auto cached = outEdgeCache.find(vertexId);
    if (cached == outEdgeCache.end()) {
        // The vertex table gives the vertex at that place of the vertex list without walking it.
        const Vertex v = vertexTable[static_cast<std::size_t>(vertexId)];
        const OutEdgeRange edges = boost::out_edges(v, graph);
        // The out-edge list knows its length: no need to walk it.
        const int degree = static_cast<int>(boost::out_degree(v, graph));
        cached = outEdgeCache.emplace(vertexId, std::make_pair(edges, degree)).first;
    }
    range = cached->second.first;
}

// The getOutEdges call is made only to fill the cache. For an in-range id the find then always
// hits, and the degree comes from the cache.
int RepDataStruct::getNumOfOutEdges(long vertexId) {
    if (vertexId < 0 || vertexId >= MAX_VERTICES) return 0;
    OutEdgeRange range;
    getOutEdges(vertexId, range);
    return outEdgeCache.find(vertexId)->second.second;
}

// Merges the pending deltas into the sorted, duplicate-free ids. The deltas are sorted and summed
// per id, and the held ids below each id are copied through. On false, ids is left untouched,
// because the work goes into a separate vector. Example: ids {-2, 3001, 3002} with changes
// {(3005,+1), (3002,-1)} gives {-2, 3001, 3005}.
bool RepDataStruct::applyIdChanges(std::vector<long>& ids, std::vector<std::pair<long, int>>& changes) {
    std::sort(changes.begin(), changes.end());
    std::vector<long> updated;
    updated.reserve(ids.size() + changes.size());
    auto held = ids.begin();
    for (std::size_t k = 0; k < changes.size();) {
        const long id = changes[k].first;
        int net = 0;
        for (; k < changes.size() && changes[k].first == id; ++k) net += changes[k].second;
        while (held != ids.end() && *held < id) updated.push_back(*held++);
        const bool had = held != ids.end() && *held == id;
        if (had) ++held;
        // How many edges carry the id is known only where ids are unique (the trails' ids) or
        // where none is lost: elsewhere the vector, holding each id once, cannot tell.
        if (net < 0 && (!had || id <= 0)) return false;
        const int count = (had ? 1 : 0) + net;
        if (count > 1 && id > 0) return false;
        if (count > 0) updated.push_back(id);
    }
    updated.insert(updated.end(), held, ids.end());
    ids.swap(updated);
    return true;
}

// Returns a reference into outEdgeIdCache_ holding the vertex's sorted, unique out-edge ids.
// Pending changes are applied lazily, and if they cannot be applied the list is rebuilt from the
// graph.
const std::vector<long>& RepDataStruct::outEdgeIds(long vertexId) {
    auto cached = outEdgeIdCache_.find(vertexId);
    if (cached != outEdgeIdCache_.end()) {
        const auto changed = idChanges_.find(vertexId);
        if (changed == idChanges_.end()) return cached->second;
        const bool applied = applyIdChanges(cached->second, changed->second);
        // The changes are dropped even on failure, because the rebuild below reads the graph as it
        // now stands.
        idChanges_.erase(changed);
        if (applied) return cached->second;
        outEdgeIdCache_.erase(cached);
    }
    std::vector<long> ids;
    OutEdgeRange range;
    getOutEdges(vertexId, range);
    for (OutEdgeIter e = range.first; e != range.second; ++e) ids.push_back(getEdgeId(e));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return outEdgeIdCache_.emplace(vertexId, std::move(ids)).first->second;
}

// visited grows by the number of out-edges walked, duplicates and ids already in edgeIds included,
// not by the number of ids inserted.
void RepDataStruct::collectOutEdgeIds(const std::set<long>& vertices, std::set<long>& edgeIds, long& visited) {
    std::vector<long> ids;
    for (long v : vertices) {
        OutEdgeRange range;
        getOutEdges(v, range);
        for (OutEdgeIter e = range.first; e != range.second; ++e) ids.push_back(getEdgeId(e));
    }
    visited += static_cast<long>(ids.size());
    // Sorted first, so that each insertion lands at the end of the set in constant time.
    std::sort(ids.begin(), ids.end());
    for (long id : ids) edgeIds.insert(edgeIds.end(), id);
}

long RepDataStruct::getSetOfOutEdgesIds(const std::set<long>& vertices, std::set<long>& edgeIds) {
    long visited = 0;
    collectOutEdgeIds(vertices, edgeIds, visited);
    return visited;
}

long RepDataStruct::getSetOfOutEdgesIds(int vertexId, std::set<long>& edgeIds) {
    return getSetOfOutEdgesIds(std::set<long>{vertexId}, edgeIds);
}

// Reads the graph directly, bypassing the out-edge cache. It records only vertices of out-degree
// above 2 and sums their degrees. emplace keeps any entry already in degrees, yet its degree is
// still added to the total.
long RepDataStruct::edgeDistribution(std::unordered_map<long, int>& degrees) const {
    long total = 0;
    for (int id = 0; id < MAX_VERTICES; ++id) {
        const int degree = static_cast<int>(boost::out_degree(vertexTable[static_cast<std::size_t>(id)], graph));
        if (degree <= 2) continue;
        degrees.emplace(id, degree);
        total += degree;
    }
    return total;
}
