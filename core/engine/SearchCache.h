// What the engine asks of the graph over and over while it learns, kept as sorted vectors of edge
// ids: the out-edges of vertex sets, the occurrences of vertex-set paths, the edge count. Every
// answer is exactly what the graph store's own queries give; the cache starts again whenever
// the graph changes (a new generation of the graph store), keeping only the walked trails that
// the graph's log of changed trails shows untouched.
#pragma once

#include "engine/FlatIndex.h"
#include "engine/WindowRows.h"
#include "graph/RepDataStruct.h"
#include "patterns/Bundle.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace tessel {

using EdgeIds = std::vector<long>;  // ascending, each id once
using SharedEdgeIds = std::shared_ptr<const EdgeIds>;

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

    // The source vertices of the edges from edgeId on along its trail, at most count of them,
    // appended to out (what stepping with trailMoveForwards visits). False when edgeId has no edge.
    bool trailVertices(long edgeId, std::size_t count, std::vector<long>& out);
    // For the occurrences of the path: how many carry each vertex at the position.
    const std::map<long, int>& verticesAt(const std::vector<std::set<long>>& path, int position);
    // Whether the edge lies on the run of its trail's ids that the cache holds (then it exists
    // and is the edge that the edge index gives for its id).
    bool onTrailRun(long edgeId);
    // The source vertex of the edge, or -1 when there is no edge with that id.
    long sourceOf(long edgeId);

    // Unique paths of a pattern, remembered by its path while no path hash has been traced.
    bool knownUniquePaths(const std::vector<std::set<long>>& path, int& count);
    void keepUniquePaths(const std::vector<std::set<long>>& path, int count);

    // The rows that a window with these ends (their vertices, ascending) and distance gathered
    // before (null if none kept).
    WindowRows* window(const std::vector<long>& startKey, const std::vector<long>& endKey, int distance);
    WindowRows* keepWindow(const std::vector<long>& startKey, const std::vector<long>& endKey, int distance,
                           std::unique_ptr<WindowRows> rows);

    // Members entered into a store's member index by learning, in order: with the index's size
    // before the first of them, they tell which members a grown index has gained since.
    void noteIndexedMember(const void* store, std::size_t indexSizeBefore, long member) {
        if (memberLog_.empty() || memberLogStore_ != store || memberLogStart_ + memberLog_.size() != indexSizeBefore) {
            memberLog_.clear();
            memberLogStore_ = store;
            memberLogStart_ = indexSizeBefore;
        }
        memberLog_.push_back(member);
    }
    // Whether a member index that grew from `from` to `to` entries gained, as far as the log
    // knows, none of the (ascending) values; false when the log cannot tell.
    bool gainedNoneOf(const void* store, std::size_t from, std::size_t to, const std::vector<long>& values) const {
        if (store != memberLogStore_ || from > to || from < memberLogStart_ || to != memberLogStart_ + memberLog_.size())
            return false;
        for (std::size_t k = from - memberLogStart_; k < memberLog_.size(); ++k)
            if (std::binary_search(values.begin(), values.end(), memberLog_[k])) return false;
        return true;
    }

    // Sub-paths of vertex sets, for the counting of motif extraction. A token names a vertex set;
    // a node names a sequence of tokens (a sub-path) and can hold its occurrences: the edges a
    // whose trail runs, from a, through the sets in order.
    int token(const std::set<long>& vertices);
    // The leaf members of a stored class, ascending (null until kept). Stored classes keep their
    // members, so what is kept holds while the cache does.
    const std::vector<long>* classLeaves(long classId) const {
        const auto found = classLeaves_.find(classId);
        return found == classLeaves_.end() ? nullptr : &found->second;
    }
    const std::vector<long>& keepClassLeaves(long classId, std::vector<long> leaves) {
        return classLeaves_.emplace(classId, std::move(leaves)).first->second;
    }
    // The vertices a window end at the vertex stands for: the vertex and the leaf members of its
    // classes in the store's member index, made by compute when the index may have gained a class
    // of the vertex since they were made.
    template <class Compute>
    std::set<long>& windowEnd(long vertex, const void* store, std::size_t indexSize, Compute compute) {
        sync();
        WindowEnd& end = windowEnds_[vertex];
        if (end.made && end.store == store &&
            (end.indexSize == indexSize || gainedNoneOf(store, end.indexSize, indexSize, {vertex}))) {
            end.indexSize = indexSize;
            return end.vertices;
        }
        heldIds_ += 1;
        end.vertices.clear();
        compute(end.vertices);
        end.sorted.assign(end.vertices.begin(), end.vertices.end());
        end.made = true;
        end.store = store;
        end.indexSize = indexSize;
        heldIds_ += 2 * end.vertices.size();
        return end.vertices;
    }
    // The vertices of the window end at the vertex as an ascending vector: what windowEnd gave for
    // it last, valid as long as that is.
    const std::vector<long>& windowEndKey(long vertex) const { return windowEnds_.at(vertex).sorted; }

    // The token of a sequence element (a word, pattern or class id), -1 until it is kept.
    int elementToken(long element) const {
        const auto found = elementTokens_.find(element);
        return found == elementTokens_.end() ? -1 : found->second;
    }
    void keepElementToken(long element, int token) { elementTokens_.emplace(element, token); }
    // The node of the one-token path, or of the path of parent followed by the token.
    int node(int parent, int token);
    // The occurrences of the node's path, once someone has stored them (null before).
    const SharedEdgeIds& occurrencesOf(int node) const { return nodeSets_[static_cast<std::size_t>(node)]; }
    void keepOccurrences(int node, SharedEdgeIds occurrences) {
        subPathIds_ += occurrences->size();
        nodeSets_[static_cast<std::size_t>(node)] = std::move(occurrences);
    }
    // A name of the node that stays unique across restarts of the cache.
    long origin(int node) const { return epoch_ * (long{1} << 32) + node; }
    long epoch() const { return epoch_; }
    // Starts numbering sub-paths after those of an earlier cache up to its epoch, so that no
    // origin remembered from it can name a sub-path of this one.
    void startAfter(long epoch) { epoch_ = std::max(epoch_, epoch + 1); }

    // The segments that motif counting found for a candidate, by a key that holds all they
    // depend on besides the graph and the tokens (null when not kept).
    const std::vector<Bundle>* countedSegments(const std::vector<long>& key) const {
        const auto found = counted_.find(key);
        return found == counted_.end() ? nullptr : &found->second;
    }
    void keepCountedSegments(std::vector<long> key, std::vector<Bundle> segments) {
        counted_.emplace(std::move(key), std::move(segments));
    }

    // binomCoef's answers, remembered by their arguments.
    // A direct-mapped table: a newer answer takes the place of an older one of the same slot.
    template <class Compute>
    double binomial(int k, int n, double p, Compute compute) {
        const Arguments key{k, n, p};
        if (binomials_.empty()) binomials_.resize(kBinomialSlots);
        Remembered& slot = binomials_[HashArguments()(key) & (kBinomialSlots - 1)];
        if (slot.used && slot.arguments == key) return slot.value;
        slot.value = compute();
        slot.arguments = key;
        slot.used = true;
        return slot.value;
    }

    // Pairs a of first with b of second when b - a is the distance, as the intersect family's
    // merge does; keeps the a (or the b) of every pair. Both inputs ascending and without repeats.
    static void pairedFirst(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out);
    static void pairedSecond(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out);

private:
    // Drops everything when the graph is no longer the one the answers were built on.
    void sync();

    void restart();
    // Drops the walked trail with this base, if any.
    void forgetTrail(long base);
    // Drops every sub-path, token and their occurrences; nodes named before are never met again.
    void forgetSubPaths();

    struct Arguments {
        int k;
        int n;
        double p;
        bool operator==(const Arguments& o) const { return k == o.k && n == o.n && p == o.p; }
    };
    struct HashArguments {
        std::size_t operator()(const Arguments& a) const;
    };

    // The vertices of a trail from its base id on, as far as its ids run on one by one.
    const std::vector<int>& trailRun(long base);
    // The occurrences of the path that motif counting kept for it, or null.
    const EdgeIds* countedOccurrences(const std::vector<std::vector<long>>& path);
    std::vector<std::vector<long>> pathKey(const std::vector<std::set<long>>& path) const;

    RepDataStruct& graph_;
    long generation_ = -1;
    // The graph's edge index epoch and the length of its log of changed trails at the last sync.
    long edgeIndexEpoch_ = -1;
    std::size_t trailLogSeen_ = 0;
    long edgeCount_ = -1;
    std::map<std::vector<long>, EdgeIds> outEdges_;
    std::map<std::vector<std::vector<long>>, EdgeIds> occurrences_;
    std::vector<std::vector<int>> trailsByNumber_;
    std::vector<char> trailKnown_;
    std::unordered_map<long, std::vector<int>> trails_;
    std::map<std::pair<std::vector<std::vector<long>>, int>, std::map<long, int>> verticesAt_;
    std::map<std::vector<std::vector<long>>, int> uniquePaths_;
    // A window's ends and distance; looked up by a view of the same, without copying the ends.
    struct WindowKey {
        std::vector<long> start;
        std::vector<long> end;
        int distance;
    };
    struct WindowKeyView {
        const std::vector<long>& start;
        const std::vector<long>& end;
        int distance;
    };
    struct WindowKeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            if (a.distance != b.distance) return a.distance < b.distance;
            if (a.start != b.start) return a.start < b.start;
            return a.end < b.end;
        }
    };
    std::map<WindowKey, std::unique_ptr<WindowRows>, WindowKeyLess> windows_;
    std::vector<long> memberLog_;
    std::size_t memberLogStart_ = 0;
    const void* memberLogStore_ = nullptr;
    struct WindowEnd {
        bool made = false;
        const void* store = nullptr;
        std::size_t indexSize = 0;
        std::set<long> vertices;
        std::vector<long> sorted;  // the same, ascending
    };
    std::unordered_map<long, WindowEnd> windowEnds_;
    std::map<std::vector<long>, int> tokens_;
    std::unordered_map<long, int> elementTokens_;
    std::unordered_map<long, std::vector<long>> classLeaves_;
    // (parent + 1) << 32 | token -> node; asked once per cell of every candidate's count matrix.
    FlatIndex children_;
    std::vector<SharedEdgeIds> nodeSets_;
    std::map<std::vector<long>, std::vector<Bundle>> counted_;  // by tokens, so dropped with them
    long epoch_ = 0;
    struct Remembered {
        Arguments arguments{0, 0, 0};
        double value = 0;
        bool used = false;
    };
    static constexpr std::size_t kBinomialSlots = std::size_t{1} << 16;
    std::vector<Remembered> binomials_;
    std::size_t heldIds_ = 0;
    std::size_t windowIds_ = 0;
    std::size_t subPathIds_ = 0;
};

}  // namespace tessel
