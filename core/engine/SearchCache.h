// What the engine asks of the graph over and over while it learns, kept as sorted vectors of edge
// ids: the out-edges of vertex sets, the occurrences of vertex-set paths, the edge count. Every
// answer is exactly what the graph store's own queries give; the cache starts again whenever
// the graph changes (a new generation of the graph store).
#pragma once

#include "graph/RepDataStruct.h"

#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace tessel {

using EdgeIds = std::vector<long>;  // ascending, each id once

class SearchCache {
public:
    explicit SearchCache(RepDataStruct& graph) : graph_(graph) {}

    // Drops the answers once they hold too many ids. References to answers stay valid until the
    // next trim or the next change of the graph.
    void trim();
    // The number of edges of the graph (numEdges).
    long edgeCount();
    // The ids of all out-edges of the vertices (getSetOfOutEdgesIds).
    const EdgeIds& outEdges(const std::set<long>& vertices);
    // The first edge ids of the occurrences of a path of vertex sets, ascending (findPattern).
    const EdgeIds& occurrences(const std::vector<std::set<long>>& path);

    // Pairs a of first with b of second when b - a is the distance, as the intersect family's
    // merge does; keeps the a (or the b) of every pair. Both inputs ascending and without repeats.
    static void pairedFirst(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out);
    static void pairedSecond(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out);

private:
    // Drops everything when the graph is no longer the one the answers were built on.
    void sync();

    RepDataStruct& graph_;
    long generation_ = -1;
    long edgeCount_ = -1;
    std::map<std::vector<long>, EdgeIds> outEdges_;
    std::map<std::vector<std::vector<long>>, EdgeIds> occurrences_;
    std::size_t heldIds_ = 0;
};

}  // namespace tessel
