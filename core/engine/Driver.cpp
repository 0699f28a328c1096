// The learning driver: one call learns from one search path. A context window slides along the
// trail; each position gathers candidates from the whole graph; after the last window the
// candidates get their classes, are cut into significant motifs, checked for class flow, ranked,
// and the new ones move into the project's store.
#include "patterns/PatternAcquisition.h"

#include "engine/DistinctValues.h"
#include "engine/EngineConstants.h"
#include "engine/SearchCache.h"

#include <algorithm>
#include <iostream>
#include <memory>

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it and warns about
// a delete it takes to be off the heap block's start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
void PatternAcquisition::getCandidates(std::set<long>& startSet, std::set<long>& endSet, int distance,
                                       Patterns* local, Patterns* project, std::ostream& log) {
    const std::vector<long> startKey(startSet.begin(), startSet.end());
    const std::vector<long> endKey(endSet.begin(), endSet.end());
    candidatesOfWindow(startSet, endSet, startKey, endKey, distance, local, project, log);
}

void PatternAcquisition::candidatesOfWindow(std::set<long>& startSet, std::set<long>& endSet,
                                            const std::vector<long>& startKey, const std::vector<long>& endKey,
                                            int distance, Patterns* local, Patterns* project, std::ostream& log) {
    // The rows of a window and their generalisation depend only on its ends, its distance, the
    // graph, the indexed class members and the coverage: windows that repeat reuse them.
    tessel::SearchCache& cache = search();
    tessel::WindowRows* rows = cache.window(startKey, endKey, distance);
    if (!rows) {
        auto gathered = std::make_unique<tessel::WindowRows>();
        Matrix* generalizedRaw = nullptr;
        Matrix* fullRaw = nullptr;
        std::vector<long>* idsRaw = nullptr;
        getTrailsFamily(project, startSet, endSet, distance, &generalizedRaw, &fullRaw, &idsRaw, log);
        gathered->generalized.reset(generalizedRaw);
        gathered->full.reset(fullRaw);
        std::unique_ptr<std::vector<long>> ids(idsRaw);
        gathered->ids = std::move(*ids);
        const Matrix& full = *gathered->full;
        static thread_local tessel::DistinctValues distinct;  // its table is made once
        gathered->columnValues.resize(static_cast<std::size_t>(full.num_cols()));
        for (int c = 0; c < full.num_cols(); ++c) {
            std::vector<long>& column = gathered->columnValues[static_cast<std::size_t>(c)];
            distinct.next();
            for (int r = 0; r < full.num_rows(); ++r)
                if (distinct.first(full[r][c])) column.push_back(full[r][c]);
            std::sort(column.begin(), column.end());
        }
        if (gathered->generalized->num_rows() > 0) lookForEquivalenceClasses(project, gathered->generalized.get(), log);
        gathered->groups = std::make_unique<tessel::RowGroups>(*gathered->generalized);
        gathered->store = project;
        gathered->indexedMembers = project->memberIndex.size();
        gathered->coverage = coverage;
        rows = cache.keepWindow(startKey, endKey, distance, std::move(gathered));
    } else if (rows->store != project || rows->indexedMembers != project->memberIndex.size() ||
               rows->coverage != coverage) {
        // A class that none of a column's values belongs to does not change the column: it stands
        // as it was generalised. The other columns are generalised again from the raw rows.
        if (rows->store == project && rows->coverage == coverage) {
            const std::size_t from = rows->indexedMembers;
            const std::size_t to = project->memberIndex.size();
            Matrix& generalized = *rows->generalized;
            const Matrix& full = *rows->full;
            std::vector<int> changed;
            std::vector<long> before;  // a column as it was generalised before
            for (int c = 0; c < full.num_cols(); ++c) {
                if (cache.gainedNoneOf(project, from, to, rows->columnValues[static_cast<std::size_t>(c)])) continue;
                before.resize(static_cast<std::size_t>(full.num_rows()));
                for (int r = 0; r < full.num_rows(); ++r) {
                    before[static_cast<std::size_t>(r)] = generalized[r][c];
                    generalized[r][c] = full[r][c];
                }
                generaliseColumn(project, generalized, c);
                for (int r = 0; r < full.num_rows(); ++r) {
                    if (generalized[r][c] != before[static_cast<std::size_t>(r)]) {
                        changed.push_back(c);
                        break;
                    }
                }
            }
            // The groups that leave out the one column that came out otherwise still hold.
            if (changed.size() == 1)
                rows->groups->columnChanged(changed.front());
            else if (changed.size() > 1)
                rows->groups = std::make_unique<tessel::RowGroups>(generalized);
            rows->indexedMembers = to;
        } else {
            auto generalized = std::make_unique<Matrix>(*rows->full);
            if (generalized->num_rows() > 0) lookForEquivalenceClasses(project, generalized.get(), log);
            rows->generalized = std::move(generalized);
            rows->groups = std::make_unique<tessel::RowGroups>(*rows->generalized);
            rows->store = project;
            rows->indexedMembers = project->memberIndex.size();
            rows->coverage = coverage;
        }
    }
    if (rows->generalized->num_rows() == 0) return;

    const std::size_t before = local->byId.size();
    extractPatternsGrouped(rows->generalized.get(), rows->full.get(), &rows->ids, local->byId, log, *rows->groups, true);
    deleteNonSigPatterns(local->byId, log);
    // While a search path is learned the kept rows stay as they are, so its candidates may point
    // into them. A caller outside process may change what they depend on before the candidates
    // are done with: the local store then gets copies of its own, as it would of new rows.
    if (learning_ || local->byId.size() <= before) return;
    auto generalized = std::make_unique<Matrix>(*rows->generalized);
    auto full = std::make_unique<Matrix>(*rows->full);
    auto ids = std::make_unique<std::vector<long>>(rows->ids);
    for (auto& entry : local->byId) {
        Pattern* p = entry.second;
        if (p->generalizedMatrix != rows->generalized.get()) continue;
        p->generalizedMatrix = generalized.get();
        p->fullMatrix = full.get();
        p->rowStartEdgeIds = ids.get();
    }
    local->generalizedMatrices.insert(generalized.release());
    local->fullMatrices.insert(full.release());
    local->edgeIdVectors.insert(ids.release());
}
#pragma GCC diagnostic pop

bool PatternAcquisition::process(std::ostream& log, std::ostream& trailLog) {
    Patterns local;
    search().trim();
    // Set for the call, cleared on every way out.
    struct Learning {
        bool& flag;
        explicit Learning(bool& f) : flag(f) { flag = true; }
        ~Learning() { flag = false; }
    } learning(learning_);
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

            // A window end stands for its vertex and the leaf members of the vertex's classes. The
            // sets are kept between windows; the graph does not change while they are in use.
            auto endAt = [&](long vertex) -> std::set<long>& {
                return search().windowEnd(vertex, &patterns, patterns.memberIndex.size(), [&](std::set<long>& vertices) {
                    vertices.insert(vertex);
                    for (auto [it, stop] = patterns.memberIndex.equal_range(vertex); it != stop; ++it) {
                        const std::vector<long>* leaves = search().classLeaves(it->second);
                        if (!leaves) {
                            std::set<long> found;
                            getEquClassContent(it->second, found);
                            leaves = &search().keepClassLeaves(it->second, std::vector<long>(found.begin(), found.end()));
                        }
                        vertices.insert(leaves->begin(), leaves->end());
                    }
                });
            };
            std::set<long>& startSet = endAt(firstVertex);
            std::set<long>& endSet = endAt(lastVertex);
            candidatesOfWindow(startSet, endSet, search().windowEndKey(firstVertex), search().windowEndKey(lastVertex),
                               static_cast<int>(distance), &local, &patterns, log);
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
