// Candidate extraction for one window of a search path: the trail segments of the whole graph
// that join the window's ends at its distance, laid out as matrices; columns generalised to known
// classes; rows that differ from the search path's own row in at most one interior place become
// candidate patterns.
#include "patterns/PatternAcquisition.h"

#include "engine/DistinctValues.h"
#include "engine/EngineConstants.h"
#include "engine/SearchCache.h"
#include "engine/WindowRows.h"
#include "engine/Signature.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

// Candidates with fewer supporting rows than this are pruned; none are as things stand.
constexpr std::size_t kMinSupportingRows = 0;

long baseOf(long edgeId) { return edgeId - edgeId % tessel::MAX_SEQUENCE_LENGTH; }

}  // namespace

namespace {

// The two matrices and the start-edge vector of segments given by their first edge ids: each row
// holds the segment's vertices as far as its trail goes, the rest of the row 0.
void buildRows(tessel::SearchCache& cache, const std::vector<long>& firstIds, int distance, TNT::Matrix<long>** generalized,
               TNT::Matrix<long>** full, std::vector<long>** rowStartEdgeIds) {
    const int rows = static_cast<int>(firstIds.size());
    const int columns = distance + 1;
    auto gen = std::make_unique<TNT::Matrix<long>>(rows, columns, 0L);
    auto raw = std::make_unique<TNT::Matrix<long>>(rows, columns, 0L);
    auto ids = std::make_unique<std::vector<long>>(firstIds);
    std::vector<long> vertices;
    for (int i = 0; i < rows; ++i) {
        vertices.clear();
        cache.trailVertices(firstIds[static_cast<std::size_t>(i)], static_cast<std::size_t>(columns), vertices);
        long* genRow = (*gen)[i];
        long* rawRow = (*raw)[i];
        for (std::size_t column = 0; column < vertices.size(); ++column) genRow[column] = rawRow[column] = vertices[column];
    }
    *generalized = gen.release();
    *full = raw.release();
    *rowStartEdgeIds = ids.release();
}

}  // namespace

int PatternAcquisition::getTrailsFamily(const Patterns*, std::set<long>& startSet, std::set<long>& endSet,
                                        int distance, Matrix** generalized, Matrix** full,
                                        std::vector<long>** rowStartEdgeIds, std::ostream&) {
    tessel::SearchCache& cache = search();
    const tessel::EdgeIds& startEdges = cache.outEdges(startSet);
    const tessel::EdgeIds& endEdges = cache.outEdges(endSet);
    tessel::EdgeIds paired;
    tessel::SearchCache::pairedFirst(startEdges, endEdges, distance, paired);
    // A paired id is a segment when the edge index resolves it; the edge it resolves to is the one
    // on the trail run (ids that are not, such as the loops' 0, are looked up).
    std::vector<long> firstIds;
    firstIds.reserve(paired.size());
    for (long id : paired) {
        RepDataStruct::OutEdgeIter e;
        if (cache.onTrailRun(id) || graph->eid2edgeIter(id, e)) firstIds.push_back(id);
    }
    buildRows(cache, firstIds, distance, generalized, full, rowStartEdgeIds);
    return 1;
}

void PatternAcquisition::buildTrailsMatrix(const std::vector<RepDataStruct::OutEdgeIter>& firstEdges, int distance,
                                           Matrix** generalized, Matrix** full, std::vector<long>** rowStartEdgeIds,
                                           std::ostream&) const {
    std::vector<long> firstIds;
    firstIds.reserve(firstEdges.size());
    for (const auto& e : firstEdges) firstIds.push_back(graph->getEdgeId(e));
    buildRows(search(), firstIds, distance, generalized, full, rowStartEdgeIds);
}

void PatternAcquisition::lookForEquivalenceClasses(const Patterns* store, Matrix* generalized, std::ostream&) const {
    for (int column = 0; column < generalized->num_cols(); ++column) generaliseColumn(store, *generalized, column);
}

void PatternAcquisition::generaliseColumn(const Patterns* store, Matrix& m, int column) const {
    // Nothing to generalise with while no member is indexed.
    if (store->memberIndex.empty()) return;
    const int rows = m.num_rows();
    static thread_local tessel::DistinctValues distinct;  // its table is made once
    static thread_local std::vector<long> values;         // the column's distinct values, as first met
    // Hits per class, in ascending class id: the order in which equal scores are kept. Each
    // distinct value of the column counts once.
    std::map<long, long> hits;
    distinct.next();
    values.clear();
    for (int r = 0; r < rows; ++r) {
        const long v = m[r][column];
        if (!distinct.first(v)) continue;
        values.push_back(v);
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
    if (kept.empty()) return;
    // Each distinct value is looked up in the class once; the rows then read the answer.
    const EquivalenceClass* best = kept.begin()->second;
    distinct.next();
    for (long v : values)
        if (best->content.count(v)) distinct.first(v);
    for (int r = 0; r < rows; ++r)
        if (distinct.met(m[r][column])) m[r][column] = best->id;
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
    tessel::RowGroups groups(*generalized);
    extractPatternsGrouped(generalized, full, rowStartEdgeIds, candidates, log, groups, false);
}

void PatternAcquisition::extractPatternsGrouped(Matrix* generalized, Matrix* full, std::vector<long>* rowStartEdgeIds,
                                                Candidates& candidates, std::ostream& log, tessel::RowGroups& groups,
                                                bool groupedSearch) {
    const Matrix& m = *generalized;
    const std::vector<long>& starts = *rowStartEdgeIds;
    const int rows = m.num_rows();
    const int columns = m.num_cols();

    // The first row on the current trail. Rows come by ascending first edge id, so the current
    // trail's rows are together, from its base id on.
    const bool ascending = groupedSearch || std::is_sorted(starts.begin(), starts.end());
    int current = -1;
    if (startEdgeId > 0 && ascending) {
        const auto from = std::lower_bound(starts.begin(), starts.end(), startEdgeId);
        if (from != starts.end() && baseOf(*from) == startEdgeId) current = static_cast<int>(from - starts.begin());
    } else {
        for (int r = 0; r < rows; ++r) {
            if (baseOf(starts[static_cast<std::size_t>(r)]) == startEdgeId) {
                current = r;
                break;
            }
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
    std::vector<long> rowPattern(static_cast<std::size_t>(columns), 0L);
    // The rows to test for similarity, in row order. A row similar to the current one differs
    // from it in one interior column or nowhere, so it shares a group with it; and every row of
    // such a group makes the same row pattern, whose signature only its first row can enter.
    // With the groups at hand, then, only the first similar row of each group is tested.
    std::vector<int> similar;
    const long* own = m[current];
    if (groupedSearch) {
        for (int leftOut = 1; leftOut <= columns; ++leftOut) {
            if (leftOut == columns - 1 && columns > 1) continue;  // the last column is never a slot
            if (leftOut < columns) {
                if (columns < windowLength) continue;  // rows this short may not differ at all
                // The first row with another value in the slot column (rows of the same value
                // belong to the group of identical rows).
                for (int r = groups.firstRowWithOther(own, leftOut, own[leftOut], -1); r >= 0;
                     r = groups.firstRowWithOther(own, leftOut, own[leftOut], r)) {
                    if (!isSimilar(current, r, m, rowPattern, log)) continue;
                    similar.push_back(r);
                    break;
                }
                continue;
            }
            for (int r : groups.rowsLike(own, leftOut)) {
                if (r == current && !mex) continue;
                if (!isSimilar(current, r, m, rowPattern, log)) continue;
                similar.push_back(r);
                break;
            }
        }
        std::sort(similar.begin(), similar.end());
    } else {
        similar.resize(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) similar[static_cast<std::size_t>(r)] = r;
    }

    std::unordered_map<long, Pattern*> bySignature(100);
    for (int r : similar) {
        if (r == current && !mex) continue;
        // Rows that differ at either end are never similar; the full test follows.
        if (m[r][0] != own[0] || m[r][columns - 1] != own[columns - 1]) continue;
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
        std::vector<int>& supporting = candidate->matrixRows;
        candidate->generalizedMatrix = generalized;
        candidate->fullMatrix = full;
        candidate->rowStartEdgeIds = rowStartEdgeIds;
        // The other rows that spell the row pattern, the slot aside, in row order.
        const int slot = static_cast<int>(std::find(rowPattern.begin(), rowPattern.end(), 0L) - rowPattern.begin());
        // (The slot is the only 0 of the row pattern, so matching it means matching the other columns.)
        supporting = groups.rowsMatching(rowPattern, slot);
        // The group's rows come in row order; the current row and r join them in place.
        for (int own_row : {current, r}) {
            const auto at = std::lower_bound(supporting.begin(), supporting.end(), own_row);
            if (at == supporting.end() || *at != own_row) supporting.insert(at, own_row);
        }
        // Rows gathered from the graph come by ascending first edge id: their ids are in order, and
        // are read from the rows when the candidate yields a motif.
        if (ascending) {
            candidate->startIdsInRows = true;
        } else {
            std::vector<long>& ids = candidate->startEdgeIds;
            for (int t : supporting) ids.push_back(starts[static_cast<std::size_t>(t)]);
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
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
