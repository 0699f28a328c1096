// Motif analysis: every class of a significant candidate is checked against the whole graph. The
// members that really fill its position, and how much of the class's capacity they use (its
// flow), decide whether the class stays, shrinks to what was seen, or the pattern is rejected.
#include "patterns/PatternAcquisition.h"

#include "engine/SearchCache.h"

#include <memory>
#include <unordered_set>

namespace {

using Pattern = PatternAcquisition::Pattern;
using EquivalenceClass = PatternAcquisition::EquivalenceClass;

// Index into slotRefs / equClasses of the slot at a position, or -1.
int slotIndexAt(const Pattern* p, int position) {
    // Scans the slot references in stored order and returns the first one recorded at this
    // position, so the returned index also selects the slot's class in the parallel equClasses
    // list.
    for (std::size_t k = 0; k < p->slotRefs.size(); ++k)
        if (p->slotRefs[k].second == static_cast<unsigned>(position)) return static_cast<int>(k);
    return -1;
}

// Drops the slot at index k with its class.
void removeSlot(Pattern* p, int k) {
    // slotRefs and equClasses are kept index for index; both lose entry k. The class is deleted
    // here, so any pointer a caller holds to it is dangling afterwards. When equClasses is shorter
    // than slotRefs, only the reference goes.
    const auto index = static_cast<std::size_t>(k);
    p->slotRefs.erase(p->slotRefs.begin() + k);
    if (index < p->equClasses.size()) {
        delete p->equClasses[index];
        p->equClasses.erase(p->equClasses.begin() + k);
    }
}

// The share of a member's capacity that its slot count uses; a member that can generate nothing
// carries no flow.
double memberRatio(int count, int capacity) {
    // For example, a count of 3 against a capacity of 4 gives 0.75; a capacity of 0 gives 0
    // instead of a division by zero.
    return capacity == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(capacity);
}

}  // namespace

// Erases while it iterates: erase returns the next entry, so the iterator is only advanced by hand
// when the pattern is kept. A pattern that fails analysis is deleted before its entry is removed.
void PatternAcquisition::motifsAnalysis(Patterns* local, std::ostream& log) {
    for (auto it = local->byId.begin(); it != local->byId.end();) {
        if (analysisPattern(local, it->second, log)) {
            ++it;
            continue;
        }
        delete it->second;
        it = local->byId.erase(it);
        log << "=> NON VALID PATTERN, ERASE IT" << std::endl;
    }
}

// Goes through the sequence position by position. A position has a class either as a slot (0) with
// a class found through slotRefs, or as an element id that is itself a class. The first class
// whose flow falls below coverage rejects the whole pattern. A flow strictly between 0 and 1
// narrows the class to the members that were seen. Any other flow keeps the class as it is.
bool PatternAcquisition::analysisPattern(Patterns*, Pattern* p, std::ostream& log) {
    if (verbosity == 1) {
        log << "analysisPattern: ";
        printSequence(log, p);
        log << std::endl;
    }
    for (std::size_t v = 0; v < p->sequence.size(); ++v) {
        const int position = static_cast<int>(v);
        const bool isSlot = p->sequence[v] == 0;
        int slot = -1;
        EquivalenceClass* c = nullptr;
        if (!isSlot) {
            c = getEquClass(p->sequence[v]);
        } else {
            slot = slotIndexAt(p, position);
            if (slot >= 0 && static_cast<std::size_t>(slot) < p->equClasses.size()) c = p->equClasses[static_cast<std::size_t>(slot)];
        }
        if (!c) continue;

        // Filled by calcEquClassFlow with the members seen at this position. Members whose own
        // flow is too low have already been taken out.
        SlotCounts counts;
        const double flow = calcEquClassFlow(c, p, position, counts, log);
        if (flow < coverage) return false;
        if (verbosity == 1) log << "FLOW OF EQU CLASS " << c->id << " = " << flow << std::endl;

        if (flow > 0 && flow < 1) {
            if (verbosity == 1) log << "N NON VALID PATTERN: " << p->sequence[v] << std::endl;
            // The counts are passed on before deciding; their size afterwards decides between a
            // single element and a narrowed class.
            validateClass(counts);
            // One remaining member replaces the class outright: the position holds that member's
            // id, and a slot at this position is dropped.
            if (counts.size() == 1) {
                if (isSlot && slot >= 0) removeSlot(p, slot);
                p->sequence[v] = counts.begin()->first;
                continue;
            }
            // The narrowed class keeps the old class's slot key and sequence location, belongs to
            // this pattern, and holds only the seen counts as its content.
            auto narrowed = std::make_unique<EquivalenceClass>();
            narrowed->id = 0;
            narrowed->slotKey = c->slotKey;
            narrowed->sequenceLoc = c->sequenceLoc;
            narrowed->patternId = p->id;
            narrowed->patternSignature = 0;
            narrowed->hierarchyLevel = 1;
            narrowed->content = counts;
            // Copied before removeSlot, because when c is this slot's own class, removeSlot
            // deletes it.
            const long slotKey = c->slotKey;
            if (isSlot && slot >= 0) removeSlot(p, slot);
            std::size_t at = 0;
            while (at < p->slotRefs.size() && p->slotRefs[at].second <= static_cast<unsigned>(position)) ++at;
            p->slotRefs.insert(p->slotRefs.begin() + static_cast<long>(at), {slotKey, static_cast<unsigned>(position)});
            EquivalenceClass* placed = narrowed.release();
            // The class goes in at the same index as its reference, clamped to the list's end so
            // the insert stays in range.
            p->equClasses.insert(p->equClasses.begin() + static_cast<long>(std::min(at, p->equClasses.size())), placed);
            p->sequence[v] = 0;
            // Only now are the level, occurrence totals, mean length and capacity derived, once
            // the class is in the pattern.
            calcEquClassProperties(placed, log);
        } else {
            // On this path the flow is 0 or at least 1. Members already in the class get their
            // seen counts added, members not in it are not added, and the class's validation count
            // goes up.
            if (verbosity == 1) log << "P VALID PATTERN: " << p->sequence[v] << std::endl;
            for (const auto& [member, count] : counts) {
                auto held = c->content.find(member);
                if (held != c->content.end()) held->second += count;
            }
            ++c->validations;
        }
    }
    // Checked after every position has passed, against the pattern's own stored flow.
    if (flowThreshold > static_cast<double>(p->flow)) {
        log << "REJECT PATTERN FOR OVERGENRALIZATION" << std::endl;
        return false;
    }
    return true;
}

// Counts the vertices found at this position over all occurrences of the pattern's path, and adds
// them to members the class already holds. Nested patterns and classes count only if
// count/capacity exceeds flowThreshold; they then add their traced path hashes, and the others are
// erased from counts. The flow is unique paths over the class's capacity. For example, 3 words
// plus traced hashes {a, a, b} give 5 unique paths; against a capacity of 10 that is a flow of
// 0.5.
double PatternAcquisition::calcEquClassFlow(EquivalenceClass* c, const Pattern* p, int position, SlotCounts& counts,
                                            std::ostream& log) const {
    std::vector<std::set<long>> vertexSets;
    getPath(p, vertexSets);
    for (const auto& [vertex, count] : search().verticesAt(vertexSets, position)) counts[vertex] += count;
    for (const auto& [member, count] : counts) {
        auto held = c->content.find(member);
        if (held != c->content.end()) held->second += count;
    }

    OccurrenceMap traced;
    int words = 0;
    // Erase returns the next member, so the loop only advances by hand for members that stay.
    for (auto it = counts.begin(); it != counts.end();) {
        const long member = it->first;
        const int count = it->second;
        if (verbosity != 0) log << member << " , " << count << " : " << graph->id2word(member) << std::endl;
        if (const Pattern* inner = getPattern(static_cast<int>(member))) {
            const double ratio = memberRatio(count, inner->capacity);
            if (inner->capacity != 0 && ratio > flowThreshold) {
                patternsTracer(inner, traced, 0, log);
            } else {
                it = counts.erase(it);
                if (verbosity != 0) log << "ERASE PATTERN MEMBER - FLOW TOO LOW: " << ratio << std::endl;
                continue;
            }
        } else if (const EquivalenceClass* k = getEquClass(member)) {
            const double ratio = memberRatio(count, k->capacity);
            if (k->capacity != 0 && ratio > flowThreshold) {
                equClassTracer(k, traced, 0, log);
            } else {
                it = counts.erase(it);
                if (verbosity != 0) log << "ERASE EQU CLASS MEMBER - FLOW TOO LOW: " << ratio << std::endl;
                continue;
            }
        } else {
            ++words;
        }
        ++it;
    }
    std::unordered_set<long> distinct;
    // A hash of 0 comes from an occurrence whose vertices could not be traced, and does not count
    // as a path.
    for (const auto& entry : traced)
        if (entry.second != 0) distinct.insert(entry.second);
    const int uniquePaths = words + static_cast<int>(distinct.size());
    if (verbosity != 0)
        log << "EQU CLASS " << c->id << " UNIQUE_PATHS = " << uniquePaths << " : " << words
            << " CAPACITY = " << c->capacity << std::endl;
    // A class that can generate nothing carries no flow.
    if (c->capacity == 0) return 0.0;
    return static_cast<double>(uniquePaths) / static_cast<double>(c->capacity);
}
