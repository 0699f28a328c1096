// The learning driver: one call learns from one search path. A context window slides along the
// trail; each position gathers candidates from the whole graph; after the last window the
// candidates get their classes, are cut into significant motifs, checked for class flow, ranked,
// and the new ones move into the project's store.
#include "patterns/PatternAcquisition.h"

#include "engine/EngineConstants.h"
#include "engine/SearchCache.h"

#include <iostream>
#include <memory>

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it and warns about
// a delete it takes to be off the heap block's start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
void PatternAcquisition::getCandidates(std::set<long>& startSet, std::set<long>& endSet, int distance,
                                       Patterns* local, Patterns* project, std::ostream& log) {
    Matrix* generalizedRaw = nullptr;
    Matrix* fullRaw = nullptr;
    std::vector<long>* idsRaw = nullptr;
    getTrailsFamily(project, startSet, endSet, distance, &generalizedRaw, &fullRaw, &idsRaw, log);
    std::unique_ptr<Matrix> generalized(generalizedRaw);
    std::unique_ptr<Matrix> full(fullRaw);
    std::unique_ptr<std::vector<long>> ids(idsRaw);
    if (generalized->num_rows() == 0) return;

    lookForEquivalenceClasses(project, generalized.get(), log);
    const std::size_t before = local->byId.size();
    extractPatterns(generalized.get(), full.get(), ids.get(), local->byId, log);
    deleteNonSigPatterns(local->byId, log);
    if (local->byId.size() > before) {
        // The new candidates point into these; the local store frees them with itself.
        local->generalizedMatrices.insert(generalized.release());
        local->fullMatrices.insert(full.release());
        local->edgeIdVectors.insert(ids.release());
    }
}
#pragma GCC diagnostic pop

bool PatternAcquisition::process(std::ostream& log, std::ostream& trailLog) {
    Patterns local;
    search().trim();
    log << "Start new search-path : " << mytime() << std::endl;

    RepDataStruct::OutEdgeIter start;
    if (!graph->eid2edgeIter(startEdgeId, start)) {
        // Nothing to walk: an id without an edge would leave the window on no edge at all.
        log << "**ERROR: NO EDGE WITH ID " << startEdgeId << std::endl;
        return false;
    }
    const bool mex = windowLength == tessel::MAX_SEQUENCE_LENGTH;
    const int span = mex ? graph->getTrailLength(start) - 1 : windowLength - 1;

    int windows = 0;
    for (;;) {
        RepDataStruct::OutEdgeIter end = start;
        const long firstVertex = graph->getEdgeSourceVertexId(start);
        bool fits = true;
        for (int step = 0; step < span; ++step) {
            if (graph->trailMoveForwards(end)) {
                fits = false;
                break;
            }
        }
        if (fits) {
            if (maxIterationsPerPath > 0 && windows > maxIterationsPerPath) {
                std::cout << "Reached max iterations per path" << std::endl;
                break;
            }
            if (windows == 0) {
                graph->printTrail(start);
                trailLog << "\n" << "TRAIL: ";
                graph->printTrail(start, trailLog);
            }
            ++windows;
            const long lastVertex = graph->getEdgeSourceVertexId(end);
            const long distance = graph->getDegreeOfSep(start, end);
            if (!mex && distance > tessel::MAX_DEGREE_OF_SEPERATION) break;

            std::set<long> startSet{firstVertex};
            std::set<long> endSet{lastVertex};
            for (auto [it, stop] = patterns.memberIndex.equal_range(firstVertex); it != stop; ++it)
                getEquClassContent(it->second, startSet);
            for (auto [it, stop] = patterns.memberIndex.equal_range(lastVertex); it != stop; ++it)
                getEquClassContent(it->second, endSet);
            getCandidates(startSet, endSet, static_cast<int>(distance), &local, &patterns, log);
        }
        if (graph->trailMoveForwards(start)) break;
    }

    if (mex)
        std::cout << "MEX mode is on" << std::endl;
    else
        extractEquClasses(&local, local.byId, log);
    extractMotifs(&local, log);
    if (!mex) motifsAnalysis(&local, log);
    if (local.byId.empty()) return false;
    indexEquClasses(&local, log);
    return storePatterns(&local, &patterns, log);
}
