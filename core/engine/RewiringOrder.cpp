// Rewiring the learned patterns into the graph: which patterns, in what order, and pass after pass
// until no occurrence is left (one occurrence per trail per pass).
#include "patterns/PatternAcquisition.h"

#include "engine/EngineConstants.h"

#include <algorithm>
#include <iostream>

namespace {

// A pattern that keeps being found is given up after this many passes (plus one).
constexpr int kMaxPasses = 100;

}  // namespace

void PatternAcquisition::rewireExistingPatterns(std::ostream& log) {
    for (const auto& entry : patterns.byId) {
        if (entry.second->isNew) {
            fusePatterns(log);
            break;
        }
    }
    for (auto& entry : patterns.classes)
        if (entry.second) entry.second->capacity = static_cast<int>(entry.second->content.size());
}

bool PatternAcquisition::fusePatterns(std::ostream& log) {
    std::cout << "number of patterns: " << patterns.byId.size() << std::endl;

    std::multimap<double, Pattern*, tessel::GreaterAsFloat> order;
    for (auto& entry : patterns.byId) {
        Pattern* p = entry.second;
        const int length = p->bundle.rightEnd - p->bundle.leftEnd;
        const bool selected =
            p->isNew || (p->bundle.pValue >= minSignificance && static_cast<double>(length) >= minPatternLength);
        if (!selected) continue;
        order.emplace(p->bundle.pValue * 0.1 + std::min(length, maxScoredLength), p);
        p->isNew = false;
    }

    bool rewired = false;
    for (auto& entry : order) {
        Pattern* p = entry.second;
        std::set<long> trailBases;
        if (sourceTrailsOnly)
            for (long id : p->startEdgeIds) trailBases.insert(id - id % tessel::MAX_SEQUENCE_LENGTH);
        int passes = 0;
        long total = 0;
        for (;;) {
            std::vector<std::set<long>> vertexSets;
            getPath(p, vertexSets);
            std::vector<long> occurrences;
            std::set<int> indices;
            if (sourceTrailsOnly) {
                graph->findPattern(vertexSets, occurrences, indices, log, trailBases);
                // The indices of the restricted search count every occurrence of the graph, while
                // the ids hold only the reported ones: select the reported ids themselves.
                indices.clear();
                for (int i = 0; i < static_cast<int>(occurrences.size()); ++i) indices.insert(indices.end(), i);
            } else {
                graph->findPattern(vertexSets, occurrences, indices, log);
            }
            const long found = static_cast<long>(occurrences.size());
            if (found == 0 || passes > kMaxPasses) break;
            total += found;
            graph->mergeSubTrails(occurrences, indices, static_cast<int>(p->sequence.size()), p->id, log);
            ++passes;
        }
        if (total > 0) {
            std::cout << "\n" << total << " edges have been rewired, pattern id: " << p->id << std::endl;
            rewired = true;
        }
        p->matrixRows.clear();
    }
    clean();
    return rewired;
}
