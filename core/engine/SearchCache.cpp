#include "engine/SearchCache.h"

#include <algorithm>
#include <iterator>

namespace tessel {

namespace {

// Beyond this many ids held in answers the cache starts again, to keep its memory bounded.
constexpr std::size_t kMaxHeldIds = std::size_t{1} << 25;

template <bool KeepFirst>
void paired(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out) {
    auto a = first.begin();
    auto b = second.begin();
    while (a != first.end() && b != second.end()) {
        const long d = *b - *a;
        if (d > distance) {
            ++a;
        } else if (d < distance) {
            ++b;
        } else {
            out.push_back(KeepFirst ? *a : *b);
            ++a;
            ++b;
        }
    }
}

}  // namespace

void SearchCache::pairedFirst(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out) {
    paired<true>(first, second, distance, out);
}

void SearchCache::pairedSecond(const EdgeIds& first, const EdgeIds& second, long distance, EdgeIds& out) {
    paired<false>(first, second, distance, out);
}

void SearchCache::sync() {
    if (generation_ == graph_.generation()) return;
    generation_ = graph_.generation();
    edgeCount_ = -1;
    outEdges_.clear();
    occurrences_.clear();
    heldIds_ = 0;
}

void SearchCache::trim() {
    sync();
    if (heldIds_ <= kMaxHeldIds) return;
    outEdges_.clear();
    occurrences_.clear();
    heldIds_ = 0;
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
    if (vertices.size() == 1) return graph_.outEdgeIds(*vertices.begin());
    std::vector<long> key(vertices.begin(), vertices.end());
    auto found = outEdges_.find(key);
    if (found != outEdges_.end()) return found->second;
    EdgeIds ids;
    for (long v : vertices) {
        const EdgeIds& own = graph_.outEdgeIds(v);
        ids.insert(ids.end(), own.begin(), own.end());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    heldIds_ += ids.size() + key.size();
    return outEdges_.emplace(std::move(key), std::move(ids)).first->second;
}

const EdgeIds& SearchCache::occurrences(const std::vector<std::set<long>>& path) {
    sync();
    std::vector<std::vector<long>> key;
    key.reserve(path.size());
    for (const auto& vertices : path) key.emplace_back(vertices.begin(), vertices.end());
    auto found = occurrences_.find(key);
    if (found != occurrences_.end()) return found->second;

    EdgeIds starts;
    if (path.size() >= 2) {
        EdgeIds current = outEdges(path.front());
        EdgeIds next;
        for (std::size_t i = 1; i < path.size() && !current.empty(); ++i) {
            next.clear();
            pairedSecond(current, outEdges(path[i]), 1, next);
            current.swap(next);
        }
        const long length = static_cast<long>(path.size());
        starts.reserve(current.size());
        for (long last : current) starts.push_back(last - length + 1);
    }
    std::size_t keySize = 0;
    for (const auto& k : key) keySize += k.size();
    heldIds_ += starts.size() + keySize;
    return occurrences_.emplace(std::move(key), std::move(starts)).first->second;
}

}  // namespace tessel
