// The recursive measures of patterns and classes (capacity, mean length, mean letter length, the
// derived fields of a class), the path of a pattern as vertex sets, and its unique paths.
#include "patterns/PatternAcquisition.h"

#include "engine/SearchCache.h"

#include "engine/Signature.h"

#include <cstdint>
#include <algorithm>
#include <iostream>
#include <unordered_set>

namespace {

using Pattern = PatternAcquisition::Pattern;
using EquivalenceClass = PatternAcquisition::EquivalenceClass;

// Products of capacities grow fast; they wrap as 32-bit ints always did, without undefined behaviour.
int wrapMul(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) * b));
}
int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Ids on the current chain of nested patterns and classes. A pattern or class met again inside
// itself contributes nothing, so a store that holds such a cycle cannot recurse without end.
class Chain {
public:
    bool enter(const void* record) { return open_.insert(record).second; }
    void leave(const void* record) { open_.erase(record); }

private:
    std::unordered_set<const void*> open_;
};

// Calls visit(element, classOrNull, patternOrNull) for each element of a pattern's sequence; the
// k-th slot stands for equClasses[k] (a slot past the list has neither).
template <class Visit>
void forEachElement(const PatternAcquisition& pa, const Pattern* p, Visit visit) {
    std::size_t slot = 0;
    for (long element : p->sequence) {
        if (element == 0) {
            const EquivalenceClass* c = slot < p->equClasses.size() ? p->equClasses[slot] : nullptr;
            ++slot;
            visit(element, c, static_cast<const Pattern*>(nullptr));
            continue;
        }
        if (const EquivalenceClass* c = pa.getEquClass(element)) {
            visit(element, c, static_cast<const Pattern*>(nullptr));
        } else {
            visit(element, static_cast<const EquivalenceClass*>(nullptr),
                  static_cast<const Pattern*>(pa.getPattern(static_cast<int>(element))));
        }
    }
}

struct Measures {
    const PatternAcquisition& pa;
    Chain chain;

    int patternCapacity(const Pattern* p) {
        if (!chain.enter(p)) return 1;
        int capacity = 1;
        forEachElement(pa, p, [&](long element, const EquivalenceClass* c, const Pattern* inner) {
            if (element == 0 || c) {
                if (c) capacity = wrapMul(capacity, classCapacity(c));
            } else if (inner) {
                capacity = wrapMul(capacity, patternCapacity(inner));
            }
        });
        chain.leave(p);
        return capacity;
    }

    int classCapacity(const EquivalenceClass* c) {
        if (!chain.enter(c)) return 0;
        int capacity = 0;
        for (const auto& member : c->content) {
            if (const EquivalenceClass* inner = pa.getEquClass(member.first))
                capacity = wrapAdd(capacity, classCapacity(inner));
            else if (const Pattern* p = pa.getPattern(static_cast<int>(member.first)))
                capacity = wrapAdd(capacity, patternCapacity(p));
            else
                capacity = wrapAdd(capacity, 1);
        }
        chain.leave(c);
        return capacity;
    }

    double patternLetterLength(const Pattern* p) {
        if (!chain.enter(p)) return 0;
        double length = 0;
        forEachElement(pa, p, [&](long element, const EquivalenceClass* c, const Pattern* inner) {
            if (element == 0 || c) {
                if (c) length += classLetterLength(c);
            } else if (inner) {
                length += patternLetterLength(inner);
            } else {
                length += static_cast<double>(pa.graph->id2word(element).size());
            }
        });
        chain.leave(p);
        return length;
    }

    double classLetterLength(const EquivalenceClass* c) {
        // An empty class has no mean; it counts as 0 letters.
        if (c->content.empty() || !chain.enter(c)) return 0;
        double sum = 0;
        for (const auto& member : c->content) {
            if (pa.getEquClass(member.first))
                sum += static_cast<double>(pa.graph->id2word(member.first).size());
            else if (const Pattern* p = pa.getPattern(static_cast<int>(member.first)))
                sum += pa.getPatternMeanLength(p, std::cout);
            else
                sum += static_cast<double>(pa.graph->id2word(member.first).size());
        }
        chain.leave(c);
        return sum / static_cast<double>(c->content.size());
    }
};

// Path hash of the vertices of an occurrence (at most the first 201), as the rewiring stores it.
long occurrenceHash(tessel::SearchCache& cache, long firstEdge, std::size_t length, std::vector<long>& vertices) {
    vertices.clear();
    if (!cache.trailVertices(firstEdge, std::min(length, tessel::kSignatureElements), vertices)) return 0;
    tessel::ElementHash h;
    for (long v : vertices) h.append(v);
    return static_cast<long>(static_cast<std::int32_t>(h.value()));
}

struct Tracer {
    const PatternAcquisition& pa;
    Chain chain;

    void elements(const Pattern* p, PatternAcquisition::OccurrenceMap& map) {
        int i = 0;
        forEachElement(pa, p, [&](long element, const EquivalenceClass* c, const Pattern* inner) {
            if (element == 0 || c) {
                if (c) classTrace(c, map, i);
            } else if (inner) {
                patternTrace(inner, map, i);
            }
            ++i;
        });
    }

    void patternTrace(const Pattern* p, PatternAcquisition::OccurrenceMap& map, int position) {
        auto& tracer = pa.graph->pathTracer;
        tracer.currentPattern = tracer.pathHashes.find(p->id);
        if (tracer.currentPattern == tracer.pathHashes.end() || !tracer.currentPattern->second) return;
        if (!chain.enter(p)) return;
        const UniquePathsTracer::PathHashes& known = *tracer.currentPattern->second;
        if (map.empty()) {
            map = known;
        } else {
            for (auto& entry : map) {
                const auto found = known.find(entry.first + position);
                if (found != known.end()) entry.second += found->second;
            }
        }
        elements(p, map);
        chain.leave(p);
    }

    void classTrace(const EquivalenceClass* c, PatternAcquisition::OccurrenceMap& map, int position) {
        if (!chain.enter(c)) return;
        for (const auto& member : c->content) {
            if (const Pattern* p = pa.getPattern(static_cast<int>(member.first)))
                patternTrace(p, map, position);
            else if (const EquivalenceClass* inner = pa.getEquClass(member.first))
                classTrace(inner, map, position);
        }
        chain.leave(c);
    }
};

}  // namespace

void PatternAcquisition::getPath(const Pattern* p, std::vector<std::set<long>>& vertexSets) const {
    forEachElement(*this, p, [&](long element, const EquivalenceClass* c, const Pattern*) {
        std::set<long> vertices;
        if (element == 0 || c)
            getEquClassContent(c, vertices);
        else
            vertices.insert(element);
        vertexSets.push_back(std::move(vertices));
    });
}

int PatternAcquisition::calcUniquePaths(const Pattern* p, std::ostream&) const {
    std::vector<std::set<long>> vertexSets;
    getPath(p, vertexSets);
    tessel::SearchCache& cache = search();
    int count = 0;
    if (cache.knownUniquePaths(vertexSets, count)) return count;
    const tessel::EdgeIds& occurrences = cache.occurrences(vertexSets);
    if (!occurrences.empty()) {
        OccurrenceMap map;
        map.reserve(occurrences.size());
        std::vector<long> vertices;
        for (long first : occurrences) map.emplace(first, occurrenceHash(cache, first, p->sequence.size(), vertices));
        Tracer{*this, {}}.elements(p, map);
        std::unordered_set<long> distinct;
        for (const auto& entry : map) distinct.insert(entry.second);
        count = static_cast<int>(distinct.size());
    }
    cache.keepUniquePaths(vertexSets, count);
    return count;
}

void PatternAcquisition::patternsTracer(const Pattern* p, OccurrenceMap& occurrences, int position,
                                        std::ostream&) const {
    Tracer{*this, {}}.patternTrace(p, occurrences, position);
}

void PatternAcquisition::equClassTracer(const EquivalenceClass* c, OccurrenceMap& occurrences, int position,
                                        std::ostream&) const {
    Tracer{*this, {}}.classTrace(c, occurrences, position);
}

int PatternAcquisition::getPatternCapacity(const Pattern* p, std::ostream&) const {
    return Measures{*this, {}}.patternCapacity(p);
}

int PatternAcquisition::getEquClassCapacity(const EquivalenceClass* c, std::ostream&) const {
    return Measures{*this, {}}.classCapacity(c);
}

double PatternAcquisition::getPatternMeanLength(const Pattern* p, std::ostream&) const {
    double length = 0;
    forEachElement(*this, p, [&](long element, const EquivalenceClass* c, const Pattern* inner) {
        if (element == 0 || c) {
            if (c) length += static_cast<double>(c->meanLength);
        } else if (inner) {
            length += static_cast<double>(inner->length);
        } else {
            length += 1;
        }
    });
    return length;
}

double PatternAcquisition::getPatternMeanLetterLength(const Pattern* p, std::ostream&) const {
    return Measures{*this, {}}.patternLetterLength(p);
}

double PatternAcquisition::getEquClassMeanLetterLength(const EquivalenceClass* c, std::ostream&) const {
    return Measures{*this, {}}.classLetterLength(c);
}

void PatternAcquisition::calcEquClassProperties(EquivalenceClass* c, std::ostream& log) const {
    int level = 0;
    long totalOcc = 0;
    long totalInClass = 0;
    for (const auto& member : c->content) totalInClass += member.second;
    double meanLength = 0;
    for (const auto& [m, cm] : c->content) {
        int om = graph->getNumOfOutEdges(m);
        double lm = 0;
        if (!graph->id2word(m).empty()) {
            lm = 1.0;
        } else if (const Pattern* p = getPattern(static_cast<int>(m))) {
            lm = static_cast<double>(p->length);
        } else if (const EquivalenceClass* inner = getEquClass(m)) {
            om = inner->totalOcc;
            lm = static_cast<double>(inner->meanLength);
        }
        if (getPattern(static_cast<int>(m)) || getEquClass(m)) level = std::max(level, getHierarchyLevel(static_cast<int>(m)));
        totalOcc += om;
        // A class whose counts add up to nothing has no weights: its mean length stays 0.
        if (totalInClass != 0) meanLength += static_cast<double>(cm) / static_cast<double>(totalInClass) * lm;
    }
    c->hierarchyLevel = level;
    c->totalOcc = static_cast<int>(totalOcc);
    c->totalOccInClass = static_cast<int>(totalInClass);
    c->meanLength = static_cast<float>(meanLength);
    c->capacity = getEquClassCapacity(c, log);
}
