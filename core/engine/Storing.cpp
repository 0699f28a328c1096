// From candidates to stored patterns: the classes of the candidates' slots, ranking, acceptance
// against the known signatures, ids for the new patterns and classes, and the move into the
// project's store.
#include "patterns/PatternAcquisition.h"

#include "engine/DistinctValues.h"

#include "engine/EngineConstants.h"
#include "engine/SearchCache.h"
#include "engine/Signature.h"

#include <cfloat>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <memory>
#include <unordered_set>

namespace {

// Score of a ranked candidate: its significance plus a small bonus for what it can generate.
// A capacity that is not positive (an empty class) ranks last instead of giving no number.
double rankingScore(float significance, int capacity) {
    if (capacity <= 0) return -static_cast<double>(FLT_MAX);
    return static_cast<double>(significance) + std::log(static_cast<double>(capacity)) * 0.1 / 12;
}

}  // namespace

void PatternAcquisition::extractEquClasses(const Patterns*, Candidates& candidates, std::ostream& log) {
    std::map<long, int> support;  // rows per value of a slot's column, when classes are validated
    for (auto& entry : candidates) {
        Pattern* p = entry.second;
        for (const auto& [slotKey, position] : p->slotRefs) {
            auto c = std::make_unique<EquivalenceClass>();
            c->id = 0;
            c->slotKey = slotKey;
            c->patternId = p->id;
            c->patternSignature = 0;
            c->sequenceLoc = static_cast<int>(position);
            c->hierarchyLevel = 1;
            const long column = static_cast<long>(position) - p->window.first;
            // Rows mostly repeat a few values: each enters the class once.
            static thread_local tessel::DistinctValues entered;  // its table is made once
            entered.next();
            for (int t : p->matrixRows) {
                // A row or column outside the matrix names no trail: report it and add nothing.
                if (!p->generalizedMatrix || !p->fullMatrix || t < 0 || t >= p->generalizedMatrix->num_rows() ||
                    t >= p->fullMatrix->num_rows() || column < 0 || column >= p->fullMatrix->num_cols()) {
                    log << "OUT OF RANGE ERROR: PATTERN " << p->id << std::endl;
                    continue;
                }
                const long value = (*p->fullMatrix)[t][column];
                if (entered.first(value)) c->content.emplace(value, 1);
                if (classCosine > 0) ++support[value];
            }
            if (classCosine > 0) {
                // The members whose profiles are alike stay; each enters once, as above.
                validateClass(support);
                for (auto it = c->content.begin(); it != c->content.end();)
                    it = support.count(it->first) ? std::next(it) : c->content.erase(it);
                support.clear();
            }
            calcEquClassProperties(c.get(), log);
            p->equClasses.push_back(c.release());
        }
        // A slot left with one member becomes that member.
        for (std::size_t k = classCosine > 0 ? p->slotRefs.size() : 0; k-- > 0;) {
            if (k >= p->equClasses.size() || p->equClasses[k]->content.size() != 1) continue;
            const unsigned position = p->slotRefs[k].second;
            if (position >= p->sequence.size()) continue;
            p->sequence[position] = p->equClasses[k]->content.begin()->first;
            delete p->equClasses[k];
            p->equClasses.erase(p->equClasses.begin() + static_cast<long>(k));
            p->slotRefs.erase(p->slotRefs.begin() + static_cast<long>(k));
        }
    }
}

void PatternAcquisition::indexEquClasses(Patterns* local, std::ostream& log) {
    for (auto& entry : local->byId) {
        Pattern* p = entry.second;
        if (p->bundle.pValue >= minSignificance &&
            static_cast<double>(p->bundle.rightEnd - p->bundle.leftEnd) >= minPatternLength) {
            const int capacity = getPatternCapacity(p, log);
            (void)calcUniquePaths(p, log);
            local->ranked.emplace(rankingScore(p->significance, capacity), p);
        }
    }

    log << std::setprecision(6);
    log << "List of patterns: " << std::endl;
    for (const auto& [score, p] : local->ranked) {
        log << score << "\t";
        printSequence(log, p);
        log << std::endl;
    }

    const bool mex = windowLength >= tessel::MAX_SEQUENCE_LENGTH;
    for (auto& [score, p] : local->ranked) {
        if (p->id != 0) continue;
        p->signature = tessel::signatureOf(p->sequence);
        if (!mex) {
            p->capacity = getPatternCapacity(p, log);
            p->uniquePaths = calcUniquePaths(p, log);
            // A pattern that can generate nothing has no flow.
            p->flow = p->capacity == 0 ? 0.0f : static_cast<float>(p->uniquePaths) / static_cast<float>(p->capacity);
        } else {
            p->capacity = 1;
            p->uniquePaths = 1;
            p->flow = 1.0f;
        }
        if (patterns.bySignature.count(p->signature)) {
            log << "Pattern already exists - ignore" << std::endl;
            continue;
        }
        if (finalShare > 0 && finalShareOf(p) < finalShare) {
            log << "Pattern ends where no sentence ends - ignore" << std::endl;
            continue;
        }
        // Every id is a vertex of the graph: the pattern and its new classes must fit below MAX_VERTICES.
        long needed = 1;
        for (const EquivalenceClass* c : p->equClasses) needed += c->id == 0;
        if (static_cast<long>(graph->uniqueId) + needed >= MAX_VERTICES) {
            const std::string message = "**ERROR: NO FREE IDS: the graph has " + std::to_string(MAX_VERTICES) +
                                        " vertices and " + std::to_string(graph->uniqueId) +
                                        " are in use; no more patterns are stored";
            log << message << std::endl;
            std::cerr << message << std::endl;
            break;
        }
        patterns.bySignature.emplace(p->signature, p);
        p->id = ++graph->uniqueId;
        log << "NEW\t";
        printPattern(log, p);
        for (EquivalenceClass* c : p->equClasses) c->patternId = p->id;
        for (EquivalenceClass* c : p->equClasses) {
            if (c->id != 0) continue;
            if (expandCosine > 0) {
                expandClass(c);
                calcEquClassProperties(c, log);
            }
            c->id = ++graph->uniqueId;
            indexClass(local, c, static_cast<int>(c->id), log);
        }
        if (rewiringMode == 1) break;
    }
}

void PatternAcquisition::indexClass(Patterns* store, const EquivalenceClass* c, int topId, std::ostream&) const {
    // Depth first in content order, as the recursive walk enters the members. A class already on
    // the way down (a class inside itself) is not entered again, so the walk always ends.
    struct Frame {
        const EquivalenceClass* c;
        std::map<long, int>::const_iterator next;
    };
    std::unordered_set<const EquivalenceClass*> open{c};
    std::vector<Frame> stack{{c, c->content.begin()}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.c->content.end()) {
            open.erase(top.c);
            stack.pop_back();
            continue;
        }
        const long member = (top.next++)->first;
        if (const EquivalenceClass* inner = getEquClass(member)) {
            if (open.insert(inner).second) stack.push_back({inner, inner->content.begin()});
        } else {
            store->memberIndex.emplace(member, topId);
        }
    }
}

bool PatternAcquisition::storePatterns(Patterns* local, Patterns* project, std::ostream&) {
    bool stored = false;
    for (const auto& [score, p] : local->ranked) {
        if (p->id == 0) continue;
        stored = true;
        for (EquivalenceClass* c : p->equClasses) {
            project->classes.emplace(c->id, c);
            totalElements += static_cast<long>(c->content.size());
        }
        if (rewiringMode == 1) break;
    }

    std::unordered_set<const Pattern*> moved;
    for (auto it = local->ranked.begin(); it != local->ranked.end();) {
        Pattern* p = it->second;
        if (p->id == 0) {
            ++it;
            continue;
        }
        printPattern(p);
        project->byId.emplace(p->id, p);
        totalElements += static_cast<long>(p->sequence.size());
        moved.insert(p);
        it = local->ranked.erase(it);
        if (rewiringMode == 1) break;
    }

    // The local list is rebuilt from what is still ranked. Candidates that were never ranked would
    // drop out of every list here and be lost, so they are freed now, as the local store would.
    std::unordered_set<const Pattern*> stillRanked;
    for (const auto& entry : local->ranked) stillRanked.insert(entry.second);
    for (auto& entry : local->byId) {
        Pattern* p = entry.second;
        if (!moved.count(p) && !stillRanked.count(p)) delete p;
    }
    local->byId.clear();
    for (const auto& entry : local->ranked) local->byId.emplace(entry.second->id, entry.second);

    for (const auto& entry : local->memberIndex) {
        search().noteIndexedMember(project, project->memberIndex.size(), entry.first);
        project->memberIndex.emplace(entry.first, entry.second);
    }
    return stored;
}
