// Candidate extraction for one window of a search path: the trail segments of the whole graph
// that join the window's ends at its distance, laid out as matrices; columns generalised to known
// classes; rows that differ from the search path's own row in at most one interior place become
// candidate patterns.
#include "patterns/PatternAcquisition.h"

#include "engine/EngineConstants.h"
#include "engine/SearchCache.h"
#include "engine/Signature.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace {

// Candidates with fewer supporting rows than this are pruned; none are as things stand.
constexpr std::size_t kMinSupportingRows = 0;

long baseOf(long edgeId) { return edgeId - edgeId % tessel::MAX_SEQUENCE_LENGTH; }

}  // namespace

int PatternAcquisition::getTrailsFamily(const Patterns*, std::set<long>& startSet, std::set<long>& endSet,
                                        int distance, Matrix** generalized, Matrix** full,
                                        std::vector<long>** rowStartEdgeIds, std::ostream& log) {
    const tessel::EdgeIds& startEdges = search().outEdges(startSet);
    const tessel::EdgeIds& endEdges = search().outEdges(endSet);
    tessel::EdgeIds paired;
    tessel::SearchCache::pairedFirst(startEdges, endEdges, distance, paired);
    std::vector<RepDataStruct::OutEdgeIter> firstEdges;
    firstEdges.reserve(paired.size());
    for (long id : paired) {
        RepDataStruct::OutEdgeIter e;
        if (graph->eid2edgeIter(id, e)) firstEdges.push_back(e);
    }
    buildTrailsMatrix(firstEdges, distance, generalized, full, rowStartEdgeIds, log);
    return 1;
}

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it (see Patterns.cpp).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
void PatternAcquisition::buildTrailsMatrix(const std::vector<RepDataStruct::OutEdgeIter>& firstEdges, int distance,
                                           Matrix** generalized, Matrix** full, std::vector<long>** rowStartEdgeIds,
                                           std::ostream&) const {
    const int rows = static_cast<int>(firstEdges.size());
    const int columns = distance + 1;
    auto gen = std::make_unique<Matrix>(rows, columns, 0L);
    auto raw = std::make_unique<Matrix>(rows, columns, 0L);
    auto ids = std::make_unique<std::vector<long>>(firstEdges.size(), 0L);
    for (int i = 0; i < rows; ++i) {
        RepDataStruct::OutEdgeIter e = firstEdges[static_cast<std::size_t>(i)];
        (*ids)[static_cast<std::size_t>(i)] = graph->getEdgeId(e);
        for (int column = 0; column < columns; ++column) {
            const long vertex = graph->getEdgeSourceVertexId(e);
            (*gen)[i][column] = vertex;
            (*raw)[i][column] = vertex;
            if (graph->trailMoveForwards(e)) break;
        }
    }
    *generalized = gen.release();
    *full = raw.release();
    *rowStartEdgeIds = ids.release();
}
#pragma GCC diagnostic pop

void PatternAcquisition::lookForEquivalenceClasses(const Patterns* store, Matrix* generalized, std::ostream&) const {
    Matrix& m = *generalized;
    const int rows = m.num_rows();
    for (int column = 0; column < m.num_cols(); ++column) {
        std::set<long> values;
        for (int r = 0; r < rows; ++r) values.insert(m[r][column]);
        // Hits per class, in ascending class id: the order in which equal scores are kept.
        std::map<long, long> hits;
        for (long v : values) {
            const auto range = store->memberIndex.equal_range(v);
            for (auto it = range.first; it != range.second; ++it) ++hits[it->second];
        }
        std::multimap<double, const EquivalenceClass*, tessel::GreaterAsFloat> kept;
        for (const auto& [classId, h] : hits) {
            const EquivalenceClass* c = getEquClass(classId);
            if (!c || c->content.empty()) continue;
            const double score =
                static_cast<double>(h) + 10000.0 * static_cast<double>(h) / static_cast<double>(c->content.size());
            if (score > 10000.0 * coverage) kept.emplace(score, c);
        }
        if (kept.empty()) continue;
        const EquivalenceClass* best = kept.begin()->second;
        for (int r = 0; r < rows; ++r)
            if (best->content.count(m[r][column])) m[r][column] = best->id;
    }
}

bool PatternAcquisition::isSimilar(int a, int b, const Matrix& m, std::vector<long>& rowPattern, std::ostream&) const {
    const int n = m.num_cols();
    if (n <= 0) return false;
    int slots = 0;
    bool previousSlot = false;
    long value = 0;
    for (int j = 0; j < n; ++j) {
        value = m[a][j] == m[b][j] ? m[a][j] : 0;
        if (value == 0) {
            if (j == 0 || previousSlot || slots >= 1 || n < windowLength) return false;
            ++slots;
            previousSlot = true;
        } else {
            previousSlot = false;
        }
        rowPattern[static_cast<std::size_t>(j)] = value;
    }
    return value != 0;
}

void PatternAcquisition::extractPatterns(Matrix* generalized, Matrix* full, std::vector<long>* rowStartEdgeIds,
                                         Candidates& candidates, std::ostream& log) {
    const Matrix& m = *generalized;
    const std::vector<long>& starts = *rowStartEdgeIds;
    const int rows = m.num_rows();
    const int columns = m.num_cols();

    int current = -1;
    for (int r = 0; r < rows; ++r) {
        if (baseOf(starts[static_cast<std::size_t>(r)]) == startEdgeId) {
            current = r;
            break;
        }
    }
    if (current < 0) {
        log << "**ERROR: CANNOT FIND CURRENT PATH RETURN " << startEdgeId << " : ";
        for (long id : starts) log << id << " ; ";
        log << std::endl;
        return;
    }
    const long offset = starts[static_cast<std::size_t>(current)] % tessel::MAX_SEQUENCE_LENGTH;
    std::vector<long> searchPath;
    graph->getTrailVertices(startEdgeId, searchPath);
    if (verbosity != 0) {
        log << "Full serach-path: ";
        printSequence(searchPath, log);
        log << std::endl;
    }

    const bool mex = windowLength == tessel::MAX_SEQUENCE_LENGTH;
    std::unordered_map<long, Pattern*> bySignature(100);
    std::vector<long> rowPattern(static_cast<std::size_t>(columns), 0L);
    for (int r = 0; r < rows; ++r) {
        if (r == current && !mex) continue;
        if (!isSimilar(current, r, m, rowPattern, log)) continue;
        const long signature = tessel::signatureOf(rowPattern);
        if (bySignature.count(signature)) continue;

        std::vector<long> generalizedPath(searchPath.size());
        for (std::size_t k = 0; k < searchPath.size(); ++k) {
            const long place = static_cast<long>(k);
            generalizedPath[k] = place < offset || place >= offset + columns
                                     ? searchPath[k]
                                     : rowPattern[static_cast<std::size_t>(place - offset)];
        }
        if (verbosity != 0) {
            log << "Generalized search-path: ";
            printSequence(generalizedPath, log);
            log << std::endl;
        }
        auto candidate = std::make_unique<Pattern>(0, signature, generalizedPath);
        bySignature.emplace(signature, candidate.get());
        candidate->window = {static_cast<int>(offset), static_cast<int>(offset) + columns};
        candidate->matrixRows.insert(current);
        candidate->matrixRows.insert(r);
        candidate->startEdgeIds.insert(starts[static_cast<std::size_t>(current)]);
        candidate->startEdgeIds.insert(starts[static_cast<std::size_t>(r)]);
        candidate->generalizedMatrix = generalized;
        candidate->fullMatrix = full;
        candidate->rowStartEdgeIds = rowStartEdgeIds;
        for (int t = 0; t < rows; ++t) {
            if (t == current || t == r) continue;
            bool matches = true;
            for (int j = 0; j < columns && matches; ++j) {
                const long want = rowPattern[static_cast<std::size_t>(j)];
                matches = want == 0 || m[t][j] == want;
            }
            if (!matches) continue;
            candidate->matrixRows.insert(t);
            candidate->startEdgeIds.insert(starts[static_cast<std::size_t>(t)]);
        }
        candidates.emplace(0, candidate.release());
    }
}

void PatternAcquisition::deleteNonSigPatterns(Candidates& candidates, std::ostream&) const {
    for (auto it = candidates.begin(); it != candidates.end();) {
        if (it->second->matrixRows.size() < kMinSupportingRows) {
            delete it->second;  // its classes go with it
            it = candidates.erase(it);
        } else {
            ++it;
        }
    }
}

double PatternAcquisition::getSequenceLength(const Matrix& m, int row) const {
    const long begin = graph->word2id("*");
    const long end = graph->word2id(".");
    double length = 0;
    for (int j = 0; j < m.num_cols(); ++j) {
        const long v = m[row][j];
        if (const EquivalenceClass* c = getEquClass(v))
            length += static_cast<double>(c->meanLength);
        else if (const Pattern* p = getPattern(static_cast<int>(v)))
            length += static_cast<double>(p->length);
        else if (v != begin && v != end)
            length += 1;
    }
    return length;
}
