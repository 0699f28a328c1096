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

// The walks below go down nested patterns and classes on a stack of their own rather than the
// call stack: a store read from a file may nest them as deep as it has ids.

// A pattern or class open on a walk: how far its elements (members) have been gone through, and
// what they have added up to so far.
template <class Value>
struct Frame {
    const Pattern* pattern = nullptr;  // one of the two is set
    const EquivalenceClass* equClass = nullptr;
    std::size_t position = 0;  // of a pattern: the next element of its sequence
    std::size_t slot = 0;      // of a pattern: the next slot's class
    std::map<long, int>::const_iterator member;  // of a class: its next member
    Value value{};

    static Frame of(const Pattern* p, Value start) {
        Frame f;
        f.pattern = p;
        f.value = start;
        return f;
    }
    static Frame of(const EquivalenceClass* c, Value start) {
        Frame f;
        f.equClass = c;
        f.member = c->content.begin();
        f.value = start;
        return f;
    }
    const void* record() const { return pattern ? static_cast<const void*>(pattern) : equClass; }

    // The next element of a pattern, told apart as forEachElement does; false after the last.
    bool nextElement(const PatternAcquisition& pa, long& element, const EquivalenceClass*& c, const Pattern*& inner) {
        if (position == pattern->sequence.size()) return false;
        element = pattern->sequence[position++];
        c = nullptr;
        inner = nullptr;
        if (element == 0) {
            c = slot < pattern->equClasses.size() ? pattern->equClasses[slot] : nullptr;
            ++slot;
        } else if (!(c = pa.getEquClass(element))) {
            inner = pa.getPattern(static_cast<int>(element));
        }
        return true;
    }
};

struct Measures {
    const PatternAcquisition& pa;
    Chain chain;

    // A pattern's capacity is the product of its slots' and nested patterns' capacities, a class's
    // the sum of its members' (a word counts 1). A pattern met again inside itself counts 1, a
    // class 0.
    int capacity(const Pattern* rootPattern, const EquivalenceClass* rootClass) {
        std::vector<Frame<int>> open;
        // Opens a pattern or class, or gives the value of one met again inside itself.
        auto enter = [&](const Pattern* p, const EquivalenceClass* c, int& cycle) {
            if (!chain.enter(p ? static_cast<const void*>(p) : c)) {
                cycle = p ? 1 : 0;
                return false;
            }
            open.push_back(p ? Frame<int>::of(p, 1) : Frame<int>::of(c, 0));
            return true;
        };
        auto addToTop = [&](int value) {
            Frame<int>& f = open.back();
            f.value = f.pattern ? wrapMul(f.value, value) : wrapAdd(f.value, value);
        };
        int value = 0;
        if (!enter(rootPattern, rootClass, value)) return value;
        for (;;) {
            Frame<int>& f = open.back();
            const Pattern* nextPattern = nullptr;
            const EquivalenceClass* nextClass = nullptr;
            if (f.pattern) {
                long element;
                const EquivalenceClass* c;
                const Pattern* inner;
                while (!nextPattern && !nextClass && f.nextElement(pa, element, c, inner)) {
                    if (element == 0 || c)
                        nextClass = c;
                    else
                        nextPattern = inner;
                }
            } else {
                while (!nextPattern && !nextClass && f.member != f.equClass->content.end()) {
                    const long m = (f.member++)->first;
                    if ((nextClass = pa.getEquClass(m))) break;
                    if ((nextPattern = pa.getPattern(static_cast<int>(m)))) break;
                    f.value = wrapAdd(f.value, 1);
                }
            }
            if (nextPattern || nextClass) {
                if (!enter(nextPattern, nextClass, value)) addToTop(value);
                continue;
            }
            const Frame<int> done = f;
            chain.leave(done.record());
            open.pop_back();
            if (open.empty()) return done.value;
            addToTop(done.value);
        }
    }

    // The letters of a pattern's words, of its slots' and nested classes' mean letter lengths,
    // and of its nested patterns. A pattern met again inside itself adds nothing.
    double patternLetterLength(const Pattern* root) {
        if (!chain.enter(root)) return 0;
        std::vector<Frame<double>> open{Frame<double>::of(root, 0)};
        for (;;) {
            Frame<double>& f = open.back();
            const Pattern* next = nullptr;
            long element;
            const EquivalenceClass* c;
            const Pattern* inner;
            while (!next && f.nextElement(pa, element, c, inner)) {
                if (element == 0 || c) {
                    if (c) f.value += classLetterLength(c);
                } else if (inner) {
                    if (chain.enter(inner))
                        next = inner;
                    else
                        f.value += 0;
                } else {
                    f.value += static_cast<double>(pa.graph->id2word(element).size());
                }
            }
            if (next) {
                open.push_back(Frame<double>::of(next, 0));
                continue;
            }
            const double length = f.value;
            chain.leave(f.pattern);
            open.pop_back();
            if (open.empty()) return length;
            open.back().value += length;
        }
    }

    // The mean over the members of a class: a word's letters, a pattern's mean length, and for a
    // nested class the letters of its id as a word (none beyond the lexicon).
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

// Adds the path hashes that the rewiring traced for nested patterns to the hashes of occurrences.
// A pattern adds its traced hashes at the occurrence's position shifted by where it stands in its
// parent, then its own nested patterns and classes in turn; a class passes on its members with
// its own position. Patterns without traced hashes, and patterns or classes met again inside
// themselves, add nothing.
struct Tracer {
    const PatternAcquisition& pa;
    Chain chain;

    struct Open {
        Frame<char> frame;
        int position = 0;      // of a class: the position its members are traced at
        bool entered = false;  // on the chain, to be taken off when done
    };

    // The elements of a pattern, which itself is not put on the chain.
    void elements(const Pattern* p, PatternAcquisition::OccurrenceMap& map) {
        walk({Frame<char>::of(p, 0), 0, false}, map);
    }

    void patternTrace(const Pattern* p, PatternAcquisition::OccurrenceMap& map, int position) {
        std::vector<Open> open;
        if (enterPattern(p, map, position, open)) walk(open.back(), map);
    }

    void classTrace(const EquivalenceClass* c, PatternAcquisition::OccurrenceMap& map, int position) {
        if (chain.enter(c)) walk({Frame<char>::of(c, 0), position, true}, map);
    }

private:
    bool enterPattern(const Pattern* p, PatternAcquisition::OccurrenceMap& map, int position, std::vector<Open>& open) {
        auto& tracer = pa.graph->pathTracer;
        tracer.currentPattern = tracer.pathHashes.find(p->id);
        if (tracer.currentPattern == tracer.pathHashes.end() || !tracer.currentPattern->second) return false;
        if (!chain.enter(p)) return false;
        const UniquePathsTracer::PathHashes& known = *tracer.currentPattern->second;
        if (map.empty()) {
            map = known;
        } else {
            for (auto& entry : map) {
                const auto found = known.find(entry.first + position);
                if (found != known.end()) entry.second += found->second;
            }
        }
        open.push_back({Frame<char>::of(p, 0), 0, true});
        return true;
    }

    void walk(const Open& root, PatternAcquisition::OccurrenceMap& map) {
        std::vector<Open> open{root};
        while (!open.empty()) {
            Open& o = open.back();
            Frame<char>& f = o.frame;
            bool descended = false;
            if (f.pattern) {
                long element;
                const EquivalenceClass* c;
                const Pattern* inner;
                while (!descended && f.nextElement(pa, element, c, inner)) {
                    const int at = static_cast<int>(f.position) - 1;
                    if (element == 0 || c) {
                        if (c && chain.enter(c)) {
                            open.push_back({Frame<char>::of(c, 0), at, true});
                            descended = true;
                        }
                    } else if (inner) {
                        descended = enterPattern(inner, map, at, open);
                    }
                }
            } else {
                while (!descended && f.member != f.equClass->content.end()) {
                    const long m = (f.member++)->first;
                    if (const Pattern* p = pa.getPattern(static_cast<int>(m))) {
                        descended = enterPattern(p, map, o.position, open);
                    } else if (const EquivalenceClass* inner = pa.getEquClass(m)) {
                        if (chain.enter(inner)) {
                            open.push_back({Frame<char>::of(inner, 0), o.position, true});
                            descended = true;
                        }
                    }
                }
            }
            if (descended) continue;
            if (o.entered) chain.leave(f.record());
            open.pop_back();
        }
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
    return Measures{*this, {}}.capacity(p, nullptr);
}

int PatternAcquisition::getEquClassCapacity(const EquivalenceClass* c, std::ostream&) const {
    return Measures{*this, {}}.capacity(nullptr, c);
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
