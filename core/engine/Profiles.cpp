/*
 * Builds left and right neighbour profiles for the graph's vertices and groups items by how alike
 * they are. A Distribution is a list of (neighbour, weight) pairs kept ascending by neighbour, so
 * cosine and added can walk two of them in a single merge pass. NeighbourProfiles::build counts
 * each vertex's predecessors and successors over the edges with a positive id, scales the counts
 * to unit length and stores them. of and vertices read the result, and saveState and restoreState
 * carry built_ and the profiles across runs. averageLinkage groups n items by a caller's pairwise
 * similarity, and strongestCluster keeps the group with the largest summed weight.
 */
#include "engine/Profiles.h"

#include "engine/EngineConstants.h"
#include "graph/RepDataStruct.h"
#include "util/StateStream.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tessel {

// The sum of the squared weights; its square root is the vector's length.
double squaredNorm(const Distribution& d) {
    double n = 0;
    for (const auto& [v, w] : d) n += w * w;
    return n;
}

// Both inputs must be sorted by neighbour for the merge to meet shared keys. An empty or all-zero
// side gives 0. For example, {(1,1),(2,1)} against {(2,1)} gives a dot of 1 over √2·1, about
// 0.707.
double cosine(const Distribution& a, const Distribution& b) {
    const double na = squaredNorm(a), nb = squaredNorm(b);
    if (na <= 0 || nb <= 0) return 0;
    double dot = 0;
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() && j != b.end()) {
        if (i->first < j->first) {
            ++i;
        } else if (j->first < i->first) {
            ++j;
        } else {
            dot += i->second * j->second;
            ++i;
            ++j;
        }
    }
    return dot / (std::sqrt(na) * std::sqrt(nb));
}

// With bothSides, both sides must be alike, so left 0.9 and right 0.3 give 0.3; without it they
// give the mean, 0.6.
double similarity(const Profile& a, const Profile& b, bool bothSides) {
    const double left = cosine(a.left, b.left), right = cosine(a.right, b.right);
    return bothSides ? std::min(left, right) : (left + right) / 2;
}

// Computes a + factor·b in key order, so sorted inputs give a sorted result; keys found only in a
// are copied unscaled. {(1,2)} plus {(1,1),(3,4)} at factor 0.5 gives {(1,2.5),(3,2)}.
Distribution added(const Distribution& a, const Distribution& b, double factor) {
    Distribution sum;
    sum.reserve(a.size() + b.size());
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && i->first < j->first)) {
            sum.push_back(*i++);
        } else if (i == a.end() || j->first < i->first) {
            sum.emplace_back(j->first, factor * j->second);
            ++j;
        } else {
            sum.emplace_back(i->first, i->second + factor * j->second);
            ++i;
            ++j;
        }
    }
    return sum;
}

// Scales the weights to unit length, so counts 3 and 4 become 0.6 and 0.8; an empty or all-zero
// list comes back unchanged.
Distribution normalised(Distribution d) {
    double n = 0;
    for (const auto& [v, w] : d) n += w * w;
    if (n <= 0) return d;
    const double scale = 1 / std::sqrt(n);
    for (auto& entry : d) entry.second *= scale;
    return d;
}

void NeighbourProfiles::build(RepDataStruct& graph) {
    // (vertex, neighbour) pairs, one per trail step, sorted and counted below.
    std::vector<std::pair<long, long>> left, right;
    for (auto [v, vend] = boost::vertices(graph.graph); v != vend; ++v) {
        for (auto [e, eend] = boost::out_edges(*v, graph.graph); e != eend; ++e) {
            const long id = graph.getEdgeId(e);
            if (id <= 0) continue;  // loops and the inside of patterns belong to no trail
            const long from = graph.getEdgeSourceVertexId(e);
            const long to = graph.getEdgeTargetVertexId(e);
            // Each edge counts twice: the target joins the source's right profile, and the source
            // joins the target's left profile.
            right.emplace_back(from, to);
            left.emplace_back(to, from);
            // A trail's first vertex stands after the sentence's start.
            if (id % MAX_SEQUENCE_LENGTH == 0) left.emplace_back(from, kSentenceStart);
        }
    }
    // The profiles are rebuilt from scratch, so a vertex with no trail edge has no entry.
    profiles_.clear();
    // Each vertex's neighbours with their counts, ascending, normalised.
    auto fill = [this](std::vector<std::pair<long, long>>& pairs, Distribution Profile::*side) {
        // Sorting brings equal vertices, and within them equal neighbours, together so that each
        // run is counted in one pass. The pairs (5,2),(5,2),(5,7) give vertex 5 the counts
        // {(2,2),(7,1)}, about {(2,0.894),(7,0.447)} once normalised.
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t i = 0; i < pairs.size();) {
            const long vertex = pairs[i].first;
            Distribution d;
            while (i < pairs.size() && pairs[i].first == vertex) {
                const long neighbour = pairs[i].second;
                double count = 0;
                for (; i < pairs.size() && pairs[i].first == vertex && pairs[i].second == neighbour; ++i) count += 1;
                d.emplace_back(neighbour, count);
            }
            // operator[] creates the entry, so a vertex seen on one side only keeps an empty list
            // for the other side.
            profiles_[vertex].*side = normalised(std::move(d));
        }
    };
    fill(left, &Profile::left);
    fill(right, &Profile::right);
    built_ = true;
}

// Writes built_, then each vertex with its left and then its right list; restoreState must read
// them in this same order.
void NeighbourProfiles::saveState(StateWriter& out) const {
    out.put(built_);
    putUnorderedMap(out, profiles_, [](StateWriter& w, long vertex, const Profile& p) {
        w.put(vertex);
        w.putVector(p.left);
        w.putVector(p.right);
    });
}

void NeighbourProfiles::restoreState(StateReader& in) {
    built_ = in.get<bool>();
    getUnorderedMap(in, profiles_, 24, [](StateReader& r) {
        const long vertex = r.get<long>();
        Profile p;
        p.left = r.getVector<std::pair<long, double>>();
        p.right = r.getVector<std::pair<long, double>>();
        return std::make_pair(vertex, std::move(p));
    });
}

// An unknown vertex gets the shared empty_ profile and inserts nothing. A returned reference
// points into profiles_, which a later build or restoreState clears.
const Profile& NeighbourProfiles::of(long vertex) const {
    const auto it = profiles_.find(vertex);
    return it == profiles_.end() ? empty_ : it->second;
}

// Sorted, so callers see a fixed order whatever the hash order of the map.
std::vector<long> NeighbourProfiles::vertices() const {
    std::vector<long> all;
    all.reserve(profiles_.size());
    for (const auto& entry : profiles_) all.push_back(entry.first);
    std::sort(all.begin(), all.end());
    return all;
}

// alike is called once for each pair i < j and its result is mirrored, so it must be symmetric.
// The diagonal stays 0 and is never read, and the matrix takes n·n doubles.
std::vector<std::vector<std::size_t>> averageLinkage(std::size_t n,
                                                    const std::function<double(std::size_t, std::size_t)>& alike,
                                                    double threshold) {
    // The similarities in one block, row by row.
    std::vector<double> block(n * n, 0.0);
    struct Rows {
        double* data;
        std::size_t n;
        double* operator[](std::size_t i) const { return data + i * n; }
    } s{block.data(), n};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) s[i][j] = s[j][i] = alike(i, j);
    // Clusters are named by their first member's index; a merged cluster lives on under the
    // smaller index. Each active cluster remembers its most alike partner, so that a merge costs
    // a pass over the clusters rather than over all pairs.
    std::vector<bool> active(n, true);
    std::vector<std::size_t> size(n, 1);
    std::vector<std::vector<std::size_t>> parts(n);
    for (std::size_t i = 0; i < n; ++i) parts[i] = {i};
    // Here n means no partner. Because a partner must beat the start of -1 strictly, a pair whose
    // similarity is -1 or less is never chosen.
    std::vector<std::size_t> partner(n, n);
    std::vector<double> partnerSimilarity(n, -1);
    // The partner of i among the clusters after it (the first of equals), so that the best pair
    // overall is found as the best (i, partner[i]) with the smallest i among equals.
    auto findPartner = [&](std::size_t i) {
        partner[i] = n;
        partnerSimilarity[i] = -1;
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!active[j]) continue;
            if (s[i][j] > partnerSimilarity[i]) {
                partnerSimilarity[i] = s[i][j];
                partner[i] = j;
            }
        }
    };
    for (std::size_t i = 0; i < n; ++i) findPartner(i);
    // Each round merges the most alike pair. The loop ends when no active cluster has a partner,
    // or when the best pair falls below threshold; a pair exactly at threshold still merges.
    for (;;) {
        double best = -1;
        std::size_t bi = n, bj = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (!active[i] || partner[i] == n) continue;
            if (partnerSimilarity[i] > best) {
                best = partnerSimilarity[i];
                bi = i;
                bj = partner[i];
            }
        }
        if (bi == n || best < threshold) break;
        // Average linkage: the mean similarity of the merged cluster to each other cluster.
        for (std::size_t k = 0; k < n; ++k) {
            if (!active[k] || k == bi || k == bj) continue;
            // Weights each side by its cluster size: sizes 2 and 1 with similarities 0.6 and 0.9
            // to k give (1.2 + 0.9) / 3 = 0.7.
            const double merged = (static_cast<double>(size[bi]) * s[bi][k] + static_cast<double>(size[bj]) * s[bj][k]) /
                                  static_cast<double>(size[bi] + size[bj]);
            s[bi][k] = s[k][bi] = merged;
        }
        size[bi] += size[bj];
        parts[bi].insert(parts[bi].end(), parts[bj].begin(), parts[bj].end());
        active[bj] = false;
        // Partners that were bi or bj, or that bi's row may now beat, are found again.
        for (std::size_t k = 0; k < n; ++k) {
            if (!active[k]) continue;
            if (k == bi || partner[k] == bi || partner[k] == bj) {
                findPartner(k);
            } else if (k < bi && (s[k][bi] > partnerSimilarity[k] ||
                                  (s[k][bi] == partnerSimilarity[k] && bi < partner[k]))) {
                partnerSimilarity[k] = s[k][bi];
                partner[k] = bi;
            }
        }
    }
    // The clusters come out in the order of their smallest member, each sorted ascending; unmerged
    // items remain as single-member clusters.
    std::vector<std::vector<std::size_t>> clusters;
    for (std::size_t i = 0; i < n; ++i) {
        if (!active[i]) continue;
        std::sort(parts[i].begin(), parts[i].end());
        clusters.push_back(std::move(parts[i]));
    }
    return clusters;
}

// Keeps the cluster with the largest summed weight, and the earliest one on a tie. It returns the
// members' ids, sorted, and returns an empty list when there are no members.
std::vector<long> strongestCluster(const std::vector<WeightedMember>& members,
                                   const std::function<double(std::size_t, std::size_t)>& alike, double threshold) {
    const std::vector<std::vector<std::size_t>> clusters = averageLinkage(members.size(), alike, threshold);
    const std::vector<std::size_t>* chosen = nullptr;
    long chosenWeight = -1;
    for (const auto& cluster : clusters) {
        long weight = 0;
        for (std::size_t k : cluster) weight += members[k].weight;
        if (weight > chosenWeight) {
            chosenWeight = weight;
            chosen = &cluster;
        }
    }
    std::vector<long> kept;
    if (!chosen) return kept;
    for (std::size_t k : *chosen) kept.push_back(members[k].member);
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace tessel
