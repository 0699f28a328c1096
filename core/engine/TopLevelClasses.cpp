// Classes of the trails' top level: after learning, the units a rewired trail is made of (words and
// patterns) are grouped by where they stand, each group becomes a class, and the trails pass
// through the class instead of its members. A sentence then need not repeat the top-level shape of
// one trail: any member of a group may stand where another stood.
#include "patterns/PatternAcquisition.h"

#include "engine/Profiles.h"
#include "graph/RepDataStruct.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <set>

namespace {

// The units compared are at most this many, the most frequent ones: clustering costs the square
// of their number in memory and about its cube in time.
constexpr std::size_t kMaxUnits = 2000;
// One occurrence per trail is rewired per pass; a trail holding more members takes more passes.
constexpr int kMaxPasses = 100;

bool isMarkerWord(const std::string& word) { return word == "*" || (!word.empty() && word[0] == '#'); }

// Pair i < j of n items in a triangle stored row by row.
inline std::size_t pairIndex(std::size_t i, std::size_t j, std::size_t n) { return i * n - i * (i + 1) / 2 + (j - i - 1); }

// The cosine of every pair of the distributions, as tessel::cosine gives it, in pairIndex order.
// The dot products are summed through the neighbours the distributions share: each pair's
// products are added in ascending neighbour order, as cosine's merge adds them, so the values
// are the same bit for bit; pairs that share nothing cost nothing.
std::vector<double> pairwiseCosines(const std::vector<const tessel::Distribution*>& sides) {
    const std::size_t n = sides.size();
    struct Entry {
        long neighbour;
        std::size_t item;
        double weight;
    };
    std::vector<Entry> entries;
    std::vector<double> norms(n);
    for (std::size_t i = 0; i < n; ++i) {
        norms[i] = tessel::squaredNorm(*sides[i]);
        for (const auto& [v, w] : *sides[i]) entries.push_back({v, i, w});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.neighbour != b.neighbour ? a.neighbour < b.neighbour : a.item < b.item;
    });
    std::vector<double> dot(n < 2 ? 0 : n * (n - 1) / 2, 0.0);
    for (std::size_t g = 0; g < entries.size();) {
        std::size_t end = g;
        while (end < entries.size() && entries[end].neighbour == entries[g].neighbour) ++end;
        for (std::size_t a = g; a < end; ++a)
            for (std::size_t b = a + 1; b < end; ++b)
                dot[pairIndex(entries[a].item, entries[b].item, n)] += entries[a].weight * entries[b].weight;
        g = end;
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            double& c = dot[pairIndex(i, j, n)];
            c = norms[i] <= 0 || norms[j] <= 0 ? 0 : c / (std::sqrt(norms[i]) * std::sqrt(norms[j]));
        }
    return dot;
}

}  // namespace

int PatternAcquisition::classifyTopLevel(std::ostream& log) {
    int made = 0;
    for (int round = 0; round < unitRounds; ++round) {
        const int now = classifyTopLevelOnce(log);
        made += now;
        if (now == 0) break;
    }
    return made;
}

int PatternAcquisition::classifyTopLevelOnce(std::ostream& log) {
    if (unitCosine <= 0 || !graph) return 0;
    RepDataStruct& g = *graph;

    // Occurrences of each unit: the trail edges that leave it (every unit but the end vertex has
    // one per occurrence, the first of a trail too).
    std::map<long, long> occurrences;
    for (auto [v, vend] = boost::vertices(g.graph); v != vend; ++v)
        for (auto [e, eend] = boost::out_edges(*v, g.graph); e != eend; ++e)
            if (g.getEdgeId(e) > 0) ++occurrences[g.getEdgeSourceVertexId(e)];
    tessel::NeighbourProfiles profiles;
    profiles.build(g);
    // The sentence markers are no units.
    std::vector<long> units;
    for (const auto& [unit, count] : occurrences) {
        const bool word = unit >= 0 && unit < static_cast<long>(g.idToWord.size());
        if (word && isMarkerWord(g.idToWord[static_cast<std::size_t>(unit)])) continue;
        units.push_back(unit);
    }
    if (units.size() > kMaxUnits) {
        std::stable_sort(units.begin(), units.end(),
                         [&](long a, long b) { return occurrences.at(a) > occurrences.at(b); });
        units.resize(kMaxUnits);
        std::sort(units.begin(), units.end());
    }

    // The similarity of every pair is asked for: both sides' cosines are worked out at once.
    std::vector<const tessel::Distribution*> lefts, rights;
    for (long unit : units) {
        lefts.push_back(&profiles.of(unit).left);
        rights.push_back(&profiles.of(unit).right);
    }
    const std::vector<double> leftCosine = pairwiseCosines(lefts), rightCosine = pairwiseCosines(rights);
    const std::size_t n = units.size();
    auto alike = [&](std::size_t i, std::size_t j) {
        // As tessel::similarity of the two profiles.
        const std::size_t k = pairIndex(i, j, n);
        return (leftCosine[k] + rightCosine[k]) / 2;
    };
    const auto clusters = tessel::averageLinkage(units.size(), alike, unitCosine);

    int made = 0;
    for (const auto& cluster : clusters) {
        if (cluster.size() < 2) continue;
        if (static_cast<long>(g.uniqueId) + 1 >= MAX_VERTICES) {
            const std::string message = "**ERROR: NO FREE IDS: the graph has " + std::to_string(MAX_VERTICES) +
                                        " vertices and " + std::to_string(g.uniqueId) +
                                        " are in use; no more classes of the top level are made";
            log << message << std::endl;
            std::cerr << message << std::endl;
            break;
        }
        auto c = std::make_unique<EquivalenceClass>();
        c->id = ++g.uniqueId;
        int level = 0;
        long total = 0;
        std::set<long> members;
        for (std::size_t k : cluster) {
            const long unit = units[k];
            members.insert(unit);
            c->content.emplace(unit, static_cast<int>(std::min<long>(occurrences.at(unit), INT32_MAX)));
            total += occurrences.at(unit);
            level = std::max(level, getHierarchyLevel(static_cast<int>(unit)));
        }
        c->hierarchyLevel = level + 1;
        c->totalOcc = static_cast<int>(std::min<long>(total, INT32_MAX));
        c->totalOccInClass = c->totalOcc;
        c->capacity = static_cast<int>(c->content.size());
        const long id = c->id;
        EquivalenceClass* kept = patterns.adoptClass(std::move(c));
        if (!kept) continue;
        indexClass(&patterns, kept, static_cast<int>(id), log);
        log << "TOP-LEVEL CLASS " << id << " {";
        for (long unit : members) log << ' ' << unit;
        log << " }" << std::endl;

        // An occurrence of a member is its out-edge on a trail.
        for (int pass = 0; pass <= kMaxPasses; ++pass) {
            std::vector<long> found;
            for (long unit : members) {
                const std::vector<long>& out = g.outEdgeIds(unit);
                found.insert(found.end(), out.begin(), out.end());
            }
            found.erase(std::remove_if(found.begin(), found.end(), [](long e) { return e <= 0; }), found.end());
            if (found.empty()) break;
            std::sort(found.begin(), found.end());
            std::set<int> indices;
            for (int i = 0; i < static_cast<int>(found.size()); ++i) indices.insert(indices.end(), i);
            g.mergeSubTrails(found, indices, 1, id, log);
        }
        ++made;
    }
    return made;
}
