/*
 * Caches answers to path searches over the graph so that repeated queries reuse them: the
 * ascending out-edge ids of vertex sets, the start edges of each occurrence of a path of vertex
 * sets, window matrices, vertex counts at a path position, unique-path counts, and the source
 * vertices along each trail. Edge ids are read as a trail base (a multiple of 1000) plus a
 * position, so a trail's vertices are walked once and then read by index. The lookups begin with
 * sync, which on a new graph generation drops the changed trails (or all of them) and empties the
 * other caches through restart. Occurrences met during motif counting sit in a trie of vertex-set
 * tokens, which occurrences consults before pairing out-edges. trim keeps memory within budgets
 * that grow with the edge count, measured by counters raised as entries are added.
 */
#include "engine/SearchCache.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tessel {

namespace {

// Beyond this many ids held in answers the cache starts again, to keep its memory bounded.
// Budgets of what is kept between search paths, in ids (8 bytes each, more with the containers),
// for a graph of up to kEdgesPerBudget edges; a larger graph gets a multiple of them, since its
// answers grow with it.
constexpr std::size_t kMaxWindowIds = std::size_t{1} << 22;  // window matrices
constexpr std::size_t kMaxSubPathIds = std::size_t{1} << 23;  // occurrences of sub-paths
constexpr std::size_t kMaxSubPaths = std::size_t{1} << 18;    // sub-paths named
constexpr std::size_t kMaxHeldIds = std::size_t{1} << 21;     // everything else
constexpr std::size_t kMaxCounted = std::size_t{1} << 16;     // candidates' counted segments
constexpr long kEdgesPerBudget = 1L << 17;
// Trails with numbers below this are kept in a table indexed by number.
constexpr long kMaxTabledTrails = 1L << 22;

// With unique ascending inputs the merge pairs a with b exactly when b = a + distance, so when one
// side is much smaller its ids are looked up in the other instead of walking both.
template <bool KeepFirst>
void paired(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out) {
    // Past a 16-to-1 size ratio each id of the small side is binary-searched in the large side
    // instead of walking both. Example: first {3,7}, second {4,8,9}, distance 1 pairs 3 with 4 and
    // 7 with 8, giving {3,7} when keeping the first and {4,8} otherwise.
    constexpr std::size_t kSkew = 16;
    if (first.size() * kSkew < second.size()) {
        auto from = second.begin();
        for (long a : first) {
            // Both inputs ascend, so the search resumes from the previous hit and the range only
            // shrinks.
            from = std::lower_bound(from, second.end(), a + distance);
            // Once nothing in second reaches a + distance, no larger a can match either.
            if (from == second.end()) break;
            if (*from == a + distance) out.push_back(KeepFirst ? a : *from);
        }
        return;
    }
    if (second.size() * kSkew < first.size()) {
        auto from = first.begin();
        for (long b : second) {
            from = std::lower_bound(from, first.end(), b - distance);
            if (from == first.end()) break;
            if (*from == b - distance) out.push_back(KeepFirst ? *from : b);
        }
        return;
    }
    const long* a = first.data();
    const long* b = second.data();
    const long* const aEnd = a + first.size();
    const long* const bEnd = b + second.size();
    while (a != aEnd && b != bEnd) {
        // When d exceeds distance the first id is too small and it advances; when d falls short
        // the second advances.
        const long d = *b - *a;
        if (d == distance) {
            out.push_back(KeepFirst ? *a : *b);
            ++a;
            ++b;
        } else {
            // Exactly one side moves; written without a branch, which the data would mispredict.
            a += d > distance;
            b += d < distance;
        }
    }
}

}  // namespace

void SearchCache::pairedFirst(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out) {
    paired<true>(first, second, distance, out);
}

// Keeps the ids of the second input; occurrences uses this to extend partial matches by one edge.
void SearchCache::pairedSecond(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out) {
    paired<false>(first, second, distance, out);
}


std::size_t SearchCache::HashArguments::operator()(const Arguments& a) const {
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof a.p, "a double is 64 bits");
    std::memcpy(&bits, &a.p, sizeof bits);
    // The double's bit pattern is XORed with k in the high 32 bits and n in the low 32, then mixed
    // by shift-multiply-shift so that nearby arguments land in different buckets.
    std::uint64_t h = bits ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.k)) << 32) ^
                      static_cast<std::uint32_t>(a.n);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// Trail runs are left alone here; sync decides which of them survive.
void SearchCache::restart() {
    outEdges_.clear();
    occurrences_.clear();
    windows_.clear();
    verticesAt_.clear();
    uniquePaths_.clear();
    classLeaves_.clear();
    windowEnds_.clear();
    forgetSubPaths();
    heldIds_ = 0;
    windowIds_ = 0;
}

// Advances epoch_ and resets the sub-path counter alongside the token trie, its node sets and the
// counted segments.
void SearchCache::forgetSubPaths() {
    tokens_.clear();
    elementTokens_.clear();
    children_.clear();
    nodeSets_.clear();
    counted_.clear();
    ++epoch_;
    subPathIds_ = 0;
}

void SearchCache::forgetTrail(long base) {
    // Edge ids below 1000 never have a run walked from them, so nothing is held to forget.
    if (base < 1000) return;  // no run is walked from there
    const long number = base / 1000;
    if (number >= kMaxTabledTrails) {
        trails_.erase(base);
        return;
    }
    const auto at = static_cast<std::size_t>(number);
    if (at >= trailKnown_.size() || !trailKnown_[at]) return;
    trailKnown_[at] = 0;
    // Swapping with an empty vector releases the run's memory, which clear would keep.
    std::vector<int>().swap(trailsByNumber_[at]);
}

void SearchCache::sync() {
    if (generation_ == graph_.generation()) return;
    generation_ = graph_.generation();
    // -1 marks the edge count as stale; edgeCount recounts it on its next call.
    edgeCount_ = -1;
    // A trail reads the same while its ids keep their edges: the walked trails outlive a change
    // of the graph unless the edge index was rebuilt or the change relabelled their edges.
    const std::vector<long>& changed = graph_.changedTrailBases();
    // While the edge index is unchanged and the log of changed trails has not shrunk, only entries
    // logged since the last sync are forgotten: seen 5 and log size 8 forgets entries 5, 6 and 7.
    // Otherwise every run is dropped.
    if (edgeIndexEpoch_ == graph_.edgeIndexEpoch() && trailLogSeen_ <= changed.size()) {
        for (std::size_t k = trailLogSeen_; k < changed.size(); ++k) forgetTrail(changed[k]);
    } else {
        trails_.clear();
        trailsByNumber_.clear();
        trailKnown_.clear();
    }
    edgeIndexEpoch_ = graph_.edgeIndexEpoch();
    trailLogSeen_ = changed.size();
    // Every other cache depends on the edges, so each is emptied on any new generation.
    restart();
}

void SearchCache::trim() {
    sync();
    // The scale is the edge count over 2^17, at least 1: with 1,000,000 edges it is 7, so the
    // window budget becomes 7 * 2^22 ids.
    const std::size_t scale = static_cast<std::size_t>(std::max(1L, edgeCount() / kEdgesPerBudget));
    const std::size_t maxWindowIds = kMaxWindowIds * scale;
    const std::size_t maxSubPathIds = kMaxSubPathIds * scale;
    const std::size_t maxSubPaths = kMaxSubPaths * scale;
    const std::size_t maxHeldIds = kMaxHeldIds * scale;
    if (windowIds_ > maxWindowIds) {
        windows_.clear();
        windowIds_ = 0;
    }
    // Counted segments have their own bound on the number of entries, not on ids.
    if (counted_.size() > kMaxCounted * scale) counted_.clear();
    if (nodeSets_.size() > maxSubPaths) {
        forgetSubPaths();
    } else if (subPathIds_ > maxSubPathIds) {
        // The occurrences of single vertex sets are asked for most: keep those, drop the rest.
        std::vector<char> single(nodeSets_.size(), 0);
        children_.forEach([&](std::uint64_t key, int node) {
            // A key whose high half is 0 has parent -1, the trie root, so its node stands for a
            // path of a single vertex set.
            if (node >= 0 && key >> 32 == 0) single[static_cast<std::size_t>(node)] = 1;
        });
        subPathIds_ = 0;
        // The sub-path counter is recomputed from the kept sets alone; the other node sets are
        // reset, so countedOccurrences returns null for them.
        for (std::size_t node = 0; node < nodeSets_.size(); ++node) {
            if (!nodeSets_[node]) continue;
            if (single[node])
                subPathIds_ += nodeSets_[node]->size();
            else
                nodeSets_[node].reset();
        }
        // When the single sets alone fill most of the budget, this would repeat at every path.
        if (subPathIds_ > maxSubPathIds / 2) forgetSubPaths();
    }
    // Out-edge lists, occurrences, vertex counts, unique-path counts and window ends share one
    // budget and are cleared together.
    if (heldIds_ > maxHeldIds) {
        windowEnds_.clear();
        outEdges_.clear();
        occurrences_.clear();
        verticesAt_.clear();
        uniquePaths_.clear();
        heldIds_ = 0;
    }
}

const std::vector<int>& SearchCache::trailRun(long base) {
    // Trails numbered as corpora number them sit in a table; others (far-off ids) in a map.
    const long number = base / 1000;
    // trailKnown_ marks filled table entries, since an empty run is itself a valid answer (a base
    // that names no edge).
    const bool tabled = number < kMaxTabledTrails;
    if (tabled && static_cast<std::size_t>(number) < trailKnown_.size() && trailKnown_[static_cast<std::size_t>(number)])
        return trailsByNumber_[static_cast<std::size_t>(number)];
    if (!tabled) {
        auto found = trails_.find(base);
        if (found != trails_.end()) return found->second;
    }
    std::vector<int> vertices;
    RepDataStruct::OutEdgeIter e;
    if (graph_.eid2edgeIter(base, e)) {
        // trailMoveForwards returning true ends the loop, so the run holds the source of every
        // edge from the base to the trail's end.
        do vertices.push_back(graph_.getEdgeSourceVertexId(e));
        while (!graph_.trailMoveForwards(e));
    }
    if (!tabled) return trails_.emplace(base, std::move(vertices)).first->second;
    const auto at = static_cast<std::size_t>(number);
    // The table grows to the trail number plus one; new entries are marked unknown.
    if (at >= trailKnown_.size()) {
        trailKnown_.resize(at + 1, 0);
        trailsByNumber_.resize(at + 1);
    }
    trailKnown_[at] = 1;
    trailsByNumber_[at] = std::move(vertices);
    return trailsByNumber_[at];
}

const std::map<long, int>& SearchCache::verticesAt(const std::vector<std::set<long>>& path, int position) {
    sync();
    auto key = std::make_pair(pathKey(path), position);
    auto found = verticesAt_.find(key);
    if (found != verticesAt_.end()) return found->second;
    std::map<long, int> counts;
    // Counts how often each vertex is the source of the edge at this offset within the occurrences
    // of path; edges with no known source (-1) are skipped.
    for (long first : occurrences(path)) {
        const long vertex = sourceOf(first + position);
        if (vertex >= 0) ++counts[vertex];
    }
    // Each counted vertex costs two ids (vertex and count) plus one for the entry.
    heldIds_ += counts.size() * 2 + 1;
    return verticesAt_.emplace(std::move(key), std::move(counts)).first->second;
}

bool SearchCache::trailVertices(long edgeId, std::size_t count, std::vector<long>& out) {
    sync();
    const long position = edgeId % 1000;
    // The check on position excludes negative ids, for which % gives a negative remainder.
    if (edgeId >= 1000 && position >= 0) {
        const std::vector<int>& run = trailRun(edgeId - position);
        const auto from = static_cast<std::size_t>(position);
        // Appends at most count vertices, fewer when the trail ends first.
        if (from < run.size()) {
            const std::size_t to = std::min(run.size(), from + count);
            out.insert(out.end(), run.begin() + static_cast<long>(from), run.begin() + static_cast<long>(to));
            return true;
        }
    }
    // Not on the run of its trail's base (no trail edge, or past a gap in the ids): step as usual.
    RepDataStruct::OutEdgeIter e;
    if (!graph_.eid2edgeIter(edgeId, e)) return false;
    // The loop stops early when the trail ends before count vertices; false is returned only for
    // an unknown edge id.
    for (std::size_t taken = 0; taken < count; ++taken) {
        out.push_back(graph_.getEdgeSourceVertexId(e));
        if (taken + 1 < count && graph_.trailMoveForwards(e)) break;
    }
    return true;
}

bool SearchCache::onTrailRun(long edgeId) {
    sync();
    const long position = edgeId % 1000;
    // True exactly when trailVertices and sourceOf can read this edge from a cached run.
    return edgeId >= 1000 && position >= 0 && static_cast<std::size_t>(position) < trailRun(edgeId - position).size();
}

long SearchCache::sourceOf(long edgeId) {
    sync();
    const long position = edgeId % 1000;
    if (edgeId >= 1000 && position >= 0) {
        const std::vector<int>& run = trailRun(edgeId - position);
        if (static_cast<std::size_t>(position) < run.size()) return run[static_cast<std::size_t>(position)];
    }
    RepDataStruct::OutEdgeIter e;
    // -1 for an edge id the graph does not know.
    return graph_.eid2edgeIter(edgeId, e) ? graph_.getEdgeSourceVertexId(e) : -1;
}

std::vector<std::vector<long>> SearchCache::pathKey(const std::vector<std::set<long>>& path) const {
    std::vector<std::vector<long>> key;
    key.reserve(path.size());
    // Each set becomes an ascending vector, so equal sets yield equal keys.
    for (const auto& vertices : path) key.emplace_back(vertices.begin(), vertices.end());
    return key;
}

bool SearchCache::knownUniquePaths(const std::vector<std::set<long>>& path, int& count) {
    sync();
    // Once path hashes are traced, the count also depends on how the pattern's classes nest, which
    // its path does not show: only untraced counts are remembered.
    if (!graph_.pathTracer.pathHashes.empty()) return false;
    const auto found = uniquePaths_.find(pathKey(path));
    if (found == uniquePaths_.end()) return false;
    count = found->second;
    return true;
}

void SearchCache::keepUniquePaths(const std::vector<std::set<long>>& path, int count) {
    if (!graph_.pathTracer.pathHashes.empty()) return;
    uniquePaths_.emplace(pathKey(path), count);
}

WindowRows* SearchCache::window(const std::vector<long>& startKey, const std::vector<long>& endKey, int distance) {
    sync();
    // Found through a WindowKeyView over the caller's vectors; only keepWindow stores a WindowKey.
    const auto found = windows_.find(WindowKeyView{startKey, endKey, distance});
    return found == windows_.end() ? nullptr : found->second.get();
}

WindowRows* SearchCache::keepWindow(const std::vector<long>& startKey, const std::vector<long>& endKey, int distance,
                                    std::unique_ptr<WindowRows> rows) {
    sync();
    const std::size_t cells = rows->generalized
                                  ? static_cast<std::size_t>(rows->generalized->num_rows()) *
                                        static_cast<std::size_t>(rows->generalized->num_cols())
                                  : 0;
    // A window costs three ids per cell of its generalized matrix, plus its ids and two more;
    // replacing an entry still adds its cost, since the counter is only reset by trim or restart.
    windowIds_ += 3 * cells + rows->ids.size() + 2;
    const auto found = windows_.find(WindowKeyView{startKey, endKey, distance});
    if (found != windows_.end()) {
        // The rows already stored under this key are replaced and freed; the returned pointer
        // stays valid until windows_ is cleared.
        found->second = std::move(rows);
        return found->second.get();
    }
    return windows_.emplace(WindowKey{startKey, endKey, distance}, std::move(rows)).first->second.get();
}

int SearchCache::token(const std::set<long>& vertices) {
    sync();
    std::vector<long> key(vertices.begin(), vertices.end());
    // Tokens number distinct vertex sets 0, 1, 2 … in order of first sight; a repeated set returns
    // its earlier token and costs nothing.
    const int next = static_cast<int>(tokens_.size());
    const std::size_t size = key.size();
    const auto [it, added] = tokens_.emplace(std::move(key), next);
    if (added) subPathIds_ += size;
    return it->second;
}

const EdgeIds* SearchCache::countedOccurrences(const std::vector<std::vector<long>>& path) {
    int node = -1;
    for (const auto& vertices : path) {
        const auto token = tokens_.find(vertices);
        if (token == tokens_.end()) return nullptr;
        // The trie key puts parent + 1 in the high 32 bits (so the root, -1, becomes 0) and the
        // token in the low 32.
        const int* child = children_.find(static_cast<std::uint64_t>(static_cast<std::uint32_t>(node + 1)) << 32 |
                                          static_cast<std::uint32_t>(token->second));
        if (!child || *child < 0) return nullptr;
        node = *child;
    }
    // An empty path never leaves the root and gets no occurrences.
    if (node < 0) return nullptr;
    return nodeSets_[static_cast<std::size_t>(node)].get();
}

int SearchCache::node(int parent, int token) {
    const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(parent + 1)) << 32 |
                              static_cast<std::uint32_t>(token);
    // A new slot gets the next node index and an empty node set.
    int& node = children_.at(key);  // -1 when new
    if (node < 0) {
        node = static_cast<int>(nodeSets_.size());
        nodeSets_.emplace_back();
    }
    return node;
}

long SearchCache::edgeCount() {
    sync();
    if (edgeCount_ < 0) edgeCount_ = graph_.numEdges();
    return edgeCount_;
}

const EdgeIds& SearchCache::outEdges(const std::set<long>& vertices) {
    sync();
    static const EdgeIds none;
    if (vertices.empty()) return none;
    // A single vertex's list is the graph's own and is not copied into the cache.
    if (vertices.size() == 1) return graph_.outEdgeIds(*vertices.begin());
    std::vector<long> key(vertices.begin(), vertices.end());
    auto found = outEdges_.find(key);
    if (found != outEdges_.end()) return found->second;
    // Each vertex's ids are ascending already: the runs are merged pairwise, not sorted afresh.
    EdgeIds ids;
    std::vector<std::size_t> bounds{0};
    for (long v : vertices) {
        const EdgeIds& own = graph_.outEdgeIds(v);
        // Empty lists add no run, so every run between two bounds holds at least one id.
        if (own.empty()) continue;
        ids.insert(ids.end(), own.begin(), own.end());
        bounds.push_back(ids.size());
    }
    if (bounds.size() > 2) {
        EdgeIds merged(ids.size());
        std::vector<std::size_t> next;
        // Each pass merges neighbouring runs into merged. With bounds {0,a,b,c}, pass one merges
        // the first two runs and copies the third, leaving {0,b,c}; pass two leaves {0,c}.
        while (bounds.size() > 2) {
            next.assign(1, 0);
            std::size_t r = 0;
            for (; r + 2 < bounds.size(); r += 2) {
                std::merge(ids.begin() + static_cast<long>(bounds[r]), ids.begin() + static_cast<long>(bounds[r + 1]),
                           ids.begin() + static_cast<long>(bounds[r + 1]), ids.begin() + static_cast<long>(bounds[r + 2]),
                           merged.begin() + static_cast<long>(bounds[r]));
                next.push_back(bounds[r + 2]);
            }
            // An odd run at the end is copied unchanged into the next pass.
            if (r + 1 < bounds.size()) {
                std::copy(ids.begin() + static_cast<long>(bounds[r]), ids.begin() + static_cast<long>(bounds[r + 1]),
                          merged.begin() + static_cast<long>(bounds[r]));
                next.push_back(bounds[r + 1]);
            }
            ids.swap(merged);
            bounds.swap(next);
        }
    }
    // Ids occurring in more than one vertex's list are kept once.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    heldIds_ += ids.size() + key.size();
    return outEdges_.emplace(std::move(key), std::move(ids)).first->second;
}

const EdgeIds& SearchCache::occurrences(const std::vector<std::set<long>>& path) {
    sync();
    std::vector<std::vector<long>> key = pathKey(path);
    auto found = occurrences_.find(key);
    if (found != occurrences_.end()) return found->second;

    EdgeIds starts;
    // Paths of fewer than two sets skip both branches and are stored with no occurrences.
    if (const EdgeIds* counted = path.size() >= 2 ? countedOccurrences(key) : nullptr) {
        // Motif counting met this path as a sub-path and kept its occurrences.
        starts = *counted;
    } else if (path.size() >= 2) {
        EdgeIds current = outEdges(path.front());
        EdgeIds next;
        // current holds the last edge of every partial match; the loop ends early once none are
        // left.
        for (std::size_t i = 1; i < path.size() && !current.empty(); ++i) {
            next.clear();
            pairedSecond(current, outEdges(path[i]), 1, next);
            current.swap(next);
        }
        const long length = static_cast<long>(path.size());
        starts.reserve(current.size());
        // Consecutive edges of an occurrence have consecutive ids, so the start is the last id
        // minus length + 1: matches 5001 to 5003 of a three-set path give 5001.
        for (long last : current) starts.push_back(last - length + 1);
    }
    std::size_t keySize = 0;
    for (const auto& k : key) keySize += k.size();
    heldIds_ += starts.size() + keySize;
    return occurrences_.emplace(std::move(key), std::move(starts)).first->second;
}

}  // namespace tessel
