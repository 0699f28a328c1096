/*
 * Finds the trails from the edge ids of the graph's edge index, where trail t owns the ids from
 * t*1000 up, and orders them for an epoch with a SplitMix64 generator. listTrails keeps the
 * smallest id for each number in an ordered map, so its result is ascending. selectTrails filters
 * by an inclusive range, and shuffleTrails permutes in place while advancing the generator.
 */
#include "Trails.h"

#include "graph/RepDataStruct.h"

#include <map>
#include <utility>

namespace learn {

namespace {
constexpr long kTrailSpan = 1000;  // trail t's edges carry the ids t * 1000 + position
}

std::vector<Trail> listTrails(const RepDataStruct& graph) {
    std::map<long, long> first;  // trail number -> smallest edge id
    graph.edgeIndex.forEach([&](long id, const RepDataStruct::OutEdgeIter&) {
        // Ids below 1000, that is loops at 0 and the negative ids of edges into pattern vertices,
        // belong to no trail.
        if (id < kTrailSpan) return;
        // For example, ids 3004 and then 3001 both give trail 3, whose first edge ends as 3001.
        const long number = id / kTrailSpan;
        auto [it, added] = first.emplace(number, id);
        if (!added && id < it->second) it->second = id;
    });
    std::vector<Trail> trails;
    trails.reserve(first.size());
    for (const auto& [number, edge] : first) trails.push_back(Trail{number, edge});
    return trails;
}

std::vector<Trail> selectTrails(const std::vector<Trail>& trails, const std::optional<TrailRange>& range) {
    if (!range) return trails;
    std::vector<Trail> selected;
    for (const Trail& t : trails)
        if (t.number >= range->first && t.number <= range->last) selected.push_back(t);
    return selected;
}

std::uint64_t Random::next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t Random::below(std::uint64_t bound) {
    // Values at or above the largest multiple of bound are drawn again.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
    std::uint64_t value;
    do value = next();
    while (value >= limit);
    return value % bound;
}

void shuffleTrails(std::vector<Trail>& trails, Random& random) {
    // i runs from the size down to 2, and each step swaps position i-1 with one of 0 to i-1. An
    // empty list or a list of one draws nothing and leaves the generator as it was.
    for (std::size_t i = trails.size(); i > 1; --i) {
        const std::size_t j = static_cast<std::size_t>(random.below(i));
        std::swap(trails[i - 1], trails[j]);
    }
}

}  // namespace learn
