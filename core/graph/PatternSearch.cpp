// Search along trails: pairing edges of two sets at a trail distance, and finding the runs of
// trail edges that follow a sequence of vertex sets.
#include "graph/RepDataStruct.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Walks both ascending sets once; calls record(a, b) for every pair with b - a in [lo, hi].
template <class Record>
int mergeAtDistance(const std::set<long>& first, const std::set<long>& second, long lo, long hi, Record record) {
    int pairs = 0;
    auto a = first.begin();
    auto b = second.begin();
    while (a != first.end() && b != second.end()) {
        const long d = *b - *a;
        if (d > hi) {
            ++a;
        } else if (d < lo) {
            ++b;
        } else {
            ++pairs;
            record(*a, *b);
            ++a;
            ++b;
        }
    }
    return pairs;
}

}  // namespace

int RepDataStruct::intersectOutEdges(const std::set<long>& first, const std::set<long>& second,
                                     std::vector<OutEdgeIter>& pairedEdges, long distance) const {
    return mergeAtDistance(first, second, distance, distance, [&](long a, long) {
        OutEdgeIter e;
        if (eid2edgeIter(a, e)) pairedEdges.push_back(e);
    });
}

int RepDataStruct::intersectOutEdges(const std::set<long>* first, const std::set<long>* second,
                                     std::set<long>* paired, long distance) const {
    return intersectOutEdges(first, second, paired, distance, distance);
}

int RepDataStruct::intersectOutEdges(const std::set<long>* first, const std::set<long>* second,
                                     std::set<long>* paired, long minDistance, long maxDistance) const {
    return mergeAtDistance(*first, *second, minDistance, maxDistance,
                           [&](long a, long) { paired->insert(paired->end(), a); });
}

int RepDataStruct::intersectOutEdges2(const std::set<long>* first, const std::set<long>* second,
                                      std::set<long>* paired, long distance) const {
    return mergeAtDistance(*first, *second, distance, distance,
                           [&](long, long b) { paired->insert(paired->end(), b); });
}

bool RepDataStruct::findPattern(const std::vector<std::set<long>>& sequence, std::vector<long>& occurrences,
                                std::set<int>& indices, std::ostream&) {
    return findPatternIn(sequence, occurrences, indices, nullptr);
}

bool RepDataStruct::findPattern(const std::vector<std::set<long>>& sequence, std::vector<long>& occurrences,
                                std::set<int>& indices, std::ostream&, const std::set<long>& trailBases) {
    return findPatternIn(sequence, occurrences, indices, &trailBases);
}

namespace {

// The out-edge ids of a set of vertices, ascending and each once: what getSetOfOutEdgesIds puts
// into a set, from the vertices' cached id vectors.
void outEdgeIdsOf(RepDataStruct& g, const std::set<long>& vertices, std::vector<long>& ids) {
    ids.clear();
    for (long v : vertices) {
        const std::vector<long>& own = g.outEdgeIds(v);
        ids.insert(ids.end(), own.begin(), own.end());
    }
    if (vertices.size() > 1) {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
}

}  // namespace

bool RepDataStruct::findPatternIn(const std::vector<std::set<long>>& sequence, std::vector<long>& occurrences,
                                  std::set<int>& indices, const std::set<long>* trailBases) {
    // A single vertex set is no run of steps: only the sets after the first produce occurrences.
    // The runs are followed on sorted id vectors, which pair exactly as the sets would.
    if (sequence.size() >= 2) {
        std::vector<long> current;
        outEdgeIdsOf(*this, sequence.front(), current);
        std::vector<long> following;
        std::vector<long> next;
        for (std::size_t i = 1; i < sequence.size() && !current.empty(); ++i) {
            outEdgeIdsOf(*this, sequence[i], following);
            next.clear();
            // Keep each b of following with b - 1 in current (the merge of intersectOutEdges2).
            auto a = current.begin();
            auto b = following.begin();
            while (a != current.end() && b != following.end()) {
                const long d = *b - *a;
                if (d > 1) {
                    ++a;
                } else if (d < 1) {
                    ++b;
                } else {
                    next.push_back(*b);
                    ++a;
                    ++b;
                }
            }
            current.swap(next);
        }
        const long length = static_cast<long>(sequence.size());
        int index = 0;
        for (long last : current) {
            const long start = last - length + 1;
            if (!trailBases || trailBases->count(start - start % 1000)) {
                occurrences.push_back(start);
                indices.insert(indices.end(), index);
            }
            ++index;
        }
    }
    return !occurrences.empty();
}

int RepDataStruct::numOfDiffNodes(const std::set<long>* edgeIds, int count) const {
    std::unordered_set<int> reached;
    for (long id : *edgeIds) {
        OutEdgeIter e;
        if (!eid2edgeIter(id, e)) continue;
        for (long step = 0; step <= static_cast<long>(count); ++step)
            if (trailMoveForwards(e)) break;
        reached.insert(getEdgeSourceVertexId(e));
    }
    return static_cast<int>(reached.size());
}
