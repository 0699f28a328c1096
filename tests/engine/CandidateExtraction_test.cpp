// Candidate extraction for one window: the segments gathered between two vertex sets, the columns
// generalised with known classes, and the candidates made from rows that differ from the search
// path's own row in at most one interior place. Every matrix, row pattern and candidate below is
// worked out by hand from the small graphs; signatures are hashed here from their element text.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

using engine_fixtures::TestProject;
using store_fixtures::addPattern;
using Matrix = PatternAcquisition::Matrix;
using Rows = std::vector<std::vector<long>>;

namespace {

// Words of most graphs here, with their ids. Vertices 4 up to the highest source vertex get the
// loops of id 0 that loading adds.
const std::vector<std::string> kWords = {"a", "b", "c", "d", "e", "x", "y", "f"};
enum : long { A = 1, B, C, D, E, X, Y, F };

// The signature of a row pattern as its definition reads: ",%d%c" per value (no character when
// the code is 0), at most 201 values, then h = 5h + c over signed chars, kept as a signed 32-bit value.
long signatureByHand(const std::vector<long>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size() && i < 201; ++i) {
        char digits[32];
        std::snprintf(digits, sizeof digits, ",%d", static_cast<int>(values[i]));
        text += digits;
        const char code = static_cast<char>(values[i] % 255);
        if (code != 0) text += code;
    }
    std::uint32_t h = 0;
    for (char c : text) h = 5u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return static_cast<std::int32_t>(h);
}

Matrix matrixOf(const Rows& rows, int columns) {
    Matrix m(static_cast<int>(rows.size()), columns, 0L);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) m[static_cast<int>(r)][static_cast<int>(c)] = rows[r][c];
    return m;
}

Rows rowsOf(const Matrix& m) {
    Rows rows;
    for (int r = 0; r < m.num_rows(); ++r) rows.emplace_back(m[r], m[r] + m.num_cols());
    return rows;
}

std::vector<long> sorted(std::vector<long> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A candidate as the tables state it.
struct Want {
    std::vector<long> sequence;
    std::vector<long> rows;    // supporting rows, as a set
    std::vector<long> starts;  // their first edge ids, as a set
    std::pair<int, int> window;
    std::vector<long> rowPattern;  // what the signature hashes
};

// Compares the candidates in insertion order (all under key 0); the matrices and vector they must
// point at are given when known.
void expectCandidates(const PatternAcquisition::Candidates& got, const std::vector<Want>& want,
                      const Matrix* generalized = nullptr, const Matrix* full = nullptr,
                      const std::vector<long>* starts = nullptr) {
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (const auto& [key, p] : got) {
        SCOPED_TRACE("candidate " + std::to_string(i));
        const Want& w = want[i++];
        EXPECT_EQ(key, 0);
        EXPECT_EQ(p->id, 0);
        EXPECT_TRUE(p->isNew);
        EXPECT_EQ(p->sequence, w.sequence);
        std::vector<long> rows(p->matrixRows.begin(), p->matrixRows.end());
        EXPECT_EQ(sorted(rows), w.rows);
        p->fillStartEdgeIds();  // read from the rows where they are kept there
        EXPECT_EQ(sorted(p->startEdgeIds), w.starts);
        EXPECT_EQ(p->window, w.window);
        EXPECT_EQ(p->signature, signatureByHand(w.rowPattern));
        // One slot ref per slot of the sequence (none of these sequences ends in a slot).
        std::vector<unsigned> slots, refs;
        for (std::size_t k = 0; k < w.sequence.size(); ++k)
            if (w.sequence[k] == 0) slots.push_back(static_cast<unsigned>(k));
        for (const auto& ref : p->slotRefs) refs.push_back(ref.second);
        EXPECT_EQ(refs, slots);
        if (generalized) {
            EXPECT_EQ(p->generalizedMatrix, generalized);
        }
        if (full) {
            EXPECT_EQ(p->fullMatrix, full);
        }
        if (starts) {
            EXPECT_EQ(p->rowStartEdgeIds, starts);
        }
    }
}

// One window taken step by step: gathered, generalised with the project's classes, extracted.
struct WindowRun {
    WindowRun(PatternAcquisition& project, std::set<long> start, std::set<long> end, int distance) {
        Matrix* g = nullptr;
        Matrix* f = nullptr;
        std::vector<long>* s = nullptr;
        result = project.getTrailsFamily(&project.patterns, start, end, distance, &g, &f, &s, log);
        generalized.reset(g);
        full.reset(f);
        starts.reset(s);
        gathered = rowsOf(*generalized);
        project.lookForEquivalenceClasses(&project.patterns, generalized.get(), log);
        project.extractPatterns(generalized.get(), full.get(), starts.get(), local.byId, log);
    }

    int result = 0;
    std::unique_ptr<Matrix> generalized;
    std::unique_ptr<Matrix> full;
    std::unique_ptr<std::vector<long>> starts;
    Rows gathered;  // the generalised matrix before generalisation
    tessel::Patterns local;  // owns the candidates
    std::ostringstream log;
};

struct WindowCase {
    const char* name;
    Rows trails;
    std::set<long> start;
    std::set<long> end;
    int distance;
    int windowLength;
    Rows rows;                // the gathered matrix
    std::vector<long> starts;  // its first edge ids
    std::vector<Want> candidates;
};

// Trail 1 is the search path throughout (startEdgeId 1000).
const std::vector<WindowCase> kWindows = {
    // Rows 2 and 3 give the same row pattern (a, slot, c): one candidate, row 3 joins it. The window
    // starts at position 1 of the search path, which keeps its vertices outside the window.
    {"ThreeSegments", {{D, A, B, C, E}, {A, X, C}, {F, A, Y, C}}, {A}, {C}, 2, 3,
     {{A, B, C}, {A, X, C}, {A, Y, C}}, {1001, 2000, 3001},
     {{{D, A, 0, C, E}, {0, 1, 2}, {1001, 2000, 3001}, {1, 4}, {A, 0, C}}}},
    {"IdenticalRowsGiveNoSlot", {{A, B, C}, {A, B, C}}, {A}, {C}, 2, 3,
     {{A, B, C}, {A, B, C}}, {1000, 2000},
     {{{A, B, C}, {0, 1}, {1000, 2000}, {0, 3}, {A, B, C}}}},
    {"FirstColumnDiffers", {{A, B, C}, {X, B, C}}, {A, X}, {C}, 2, 3,
     {{A, B, C}, {X, B, C}}, {1000, 2000}, {}},
    {"LastColumnDiffers", {{A, B, C}, {A, B, Y}}, {A}, {C, Y}, 2, 3,
     {{A, B, C}, {A, B, Y}}, {1000, 2000}, {}},
    {"TwoAdjacentSlots", {{A, B, C, E}, {A, X, Y, E}}, {A}, {E}, 3, 4,
     {{A, B, C, E}, {A, X, Y, E}}, {1000, 2000}, {}},
    {"TwoSlotsApart", {{A, B, C, D, E}, {A, X, C, Y, E}}, {A}, {E}, 4, 5,
     {{A, B, C, D, E}, {A, X, C, Y, E}}, {1000, 2000}, {}},
    // A row identical to the search path's row also spells the slot candidate's pattern, and makes
    // a slotless candidate of its own.
    {"IdenticalRowSupportsTheSlotCandidateToo", {{A, B, C}, {A, X, C}, {A, B, C}}, {A}, {C}, 2, 3,
     {{A, B, C}, {A, X, C}, {A, B, C}}, {1000, 2000, 3000},
     {{{A, 0, C}, {0, 1, 2}, {1000, 2000, 3000}, {0, 3}, {A, 0, C}},
      {{A, B, C}, {0, 2}, {1000, 3000}, {0, 3}, {A, B, C}}}},
    {"OneCandidatePerSlotPlace", {{A, B, C, E}, {A, X, C, E}, {A, B, Y, E}}, {A}, {E}, 3, 4,
     {{A, B, C, E}, {A, X, C, E}, {A, B, Y, E}}, {1000, 2000, 3000},
     {{{A, 0, C, E}, {0, 1}, {1000, 2000}, {0, 4}, {A, 0, C, E}},
      {{A, B, 0, E}, {0, 2}, {1000, 3000}, {0, 4}, {A, B, 0, E}}}},
    // A window shorter than the context window admits no slot, only identical rows.
    {"RowsShorterThanTheWindow", {{A, B, C}, {A, X, C}, {A, B, C}}, {A}, {C}, 2, 4,
     {{A, B, C}, {A, X, C}, {A, B, C}}, {1000, 2000, 3000},
     {{{A, B, C}, {0, 2}, {1000, 3000}, {0, 3}, {A, B, C}}}},
    // The search path's first row is the current one; its second segment is an ordinary row.
    {"SearchPathGathersTwice", {{A, B, C, A, X, C}, {A, Y, C}}, {A}, {C}, 2, 3,
     {{A, B, C}, {A, X, C}, {A, Y, C}}, {1000, 1003, 2000},
     {{{A, 0, C, A, X, C}, {0, 1, 2}, {1000, 1003, 2000}, {0, 3}, {A, 0, C}}}},
    // MEX mode: the current row is compared with itself, so it makes a candidate even alone.
    {"MexCountsTheCurrentRow", {{A, B, C}, {A, X, C}}, {A}, {C}, 2, 1000,
     {{A, B, C}, {A, X, C}}, {1000, 2000},
     {{{A, B, C}, {0}, {1000}, {0, 3}, {A, B, C}}}},
    {"MexIdenticalRowsOnly", {{A, B, C}, {A, X, C}, {A, B, C}}, {A}, {C}, 2, 1000,
     {{A, B, C}, {A, X, C}, {A, B, C}}, {1000, 2000, 3000},
     {{{A, B, C}, {0, 2}, {1000, 3000}, {0, 3}, {A, B, C}}}},
};

}  // namespace

TEST(CandidateExtraction, WindowsStepByStep) {
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.name);
        TestProject project(kWords, w.trails);
        project->startEdgeId = 1000;
        project->windowLength = w.windowLength;
        project->coverage = 0.65;
        WindowRun run(*project, w.start, w.end, w.distance);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.gathered, w.rows);
        EXPECT_EQ(rowsOf(*run.full), w.rows);
        EXPECT_EQ(*run.starts, w.starts);
        expectCandidates(run.local.byId, w.candidates, run.generalized.get(), run.full.get(), run.starts.get());
        EXPECT_EQ(run.log.str(), "");
    }
}

// The driver's window step gives the same candidates, pointing at the window's rows.
TEST(CandidateExtraction, WindowsThroughGetCandidates) {
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE(w.name);
        TestProject project(kWords, w.trails);
        project->startEdgeId = 1000;
        project->windowLength = w.windowLength;
        project->coverage = 0.65;
        tessel::Patterns local;
        std::ostringstream log;
        std::set<long> start = w.start, end = w.end;
        project->getCandidates(start, end, w.distance, &local, &project->patterns, log);
        expectCandidates(local.byId, w.candidates);
        for (const auto& entry : local.byId) {
            const tessel::Pattern* p = entry.second;
            ASSERT_TRUE(p->generalizedMatrix && p->fullMatrix && p->rowStartEdgeIds);
            EXPECT_EQ(rowsOf(*p->generalizedMatrix), w.rows);
            EXPECT_EQ(rowsOf(*p->fullMatrix), w.rows);
            EXPECT_EQ(*p->rowStartEdgeIds, w.starts);
        }
    }
}

TEST(CandidateExtraction, GatheredRowsAscendByFirstEdgeAndStopAtTheTrailsEnd) {
    {
        // Start vertices a and x interleave on the trails; the rows follow the edge ids.
        TestProject project(kWords, {{A, B, C}, {X, Y, C}, {A, X, C}});
        WindowRun run(*project, {A, X}, {C}, 2);
        EXPECT_EQ(run.gathered, (Rows{{A, B, C}, {X, Y, C}, {A, X, C}}));
        EXPECT_EQ(*run.starts, (std::vector<long>{1000, 2000, 3000}));
    }
    {
        // Trail 1 has 999 edges; a at its edge 1997 pairs with c's edge 2001 on trail 2, so the
        // segment runs out after two vertices and the rest of its row stays 0.
        std::vector<long> longTrail(999, B);
        longTrail[997] = A;
        longTrail[998] = X;
        TestProject project(kWords, {longTrail, {B, C}, {A, B, X, B, C}});
        WindowRun run(*project, {A}, {C}, 4);
        EXPECT_EQ(run.gathered, (Rows{{A, X, 0, 0, 0}, {A, B, X, B, C}}));
        EXPECT_EQ(rowsOf(*run.full), run.gathered);
        EXPECT_EQ(*run.starts, (std::vector<long>{1997, 3000}));
    }
    {
        // At distance 0 the loops' id 0 pairs with itself; it names the first loop made (vertex d's).
        TestProject project(kWords, {{A, B, C}, {E, X}, {F}});
        WindowRun run(*project, {E}, {E}, 0);
        EXPECT_EQ(run.gathered, (Rows{{D}, {E}}));
        EXPECT_EQ(*run.starts, (std::vector<long>{0, 2000}));
    }
    {
        TestProject project(kWords, {{A, B, C}});
        WindowRun run(*project, {A}, {B}, 2);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.generalized->num_rows(), 0);
        EXPECT_EQ(run.full->num_rows(), 0);
        EXPECT_TRUE(run.starts->empty());
        EXPECT_TRUE(run.local.byId.empty());
    }
}

TEST(CandidateExtraction, SearchPathsInTheLog) {
    TestProject project(kWords, {{D, A, B, C, E}, {A, X, C}});
    project->startEdgeId = 1000;
    project->windowLength = 3;
    project->verbosity = 1;
    WindowRun run(*project, {A}, {C}, 2);
    EXPECT_EQ(run.local.byId.size(), 1u);
    EXPECT_EQ(run.log.str(), "Full serach-path: d a b c e \nGeneralized search-path: d a E0 c e \n");
}

TEST(CandidateExtraction, NoRowOnTheSearchPath) {
    // Trail 3 is not gathered; 1001 is an edge inside trail 1, not the start of a trail.
    for (long startEdgeId : {3000L, 1001L}) {
        SCOPED_TRACE(startEdgeId);
        TestProject project(kWords, {{A, B, C}, {A, X, C}, {D, E}});
        project->startEdgeId = startEdgeId;
        project->windowLength = 3;
        WindowRun run(*project, {A}, {C}, 2);
        EXPECT_TRUE(run.local.byId.empty());
        EXPECT_EQ(run.log.str(),
                  "**ERROR: CANNOT FIND CURRENT PATH RETURN " + std::to_string(startEdgeId) + " : 1000 ; 2000 ; \n");
    }
}

TEST(CandidateExtraction, SignaturesOfValuesBeyondOneCharacter) {
    // Ids 255 and 510 add no character to the text (code 0), 200 adds one that is negative as a
    // signed char. A NUL hashed in would change the value.
    std::vector<std::string> words;
    for (int i = 1; i <= 600; ++i) words.push_back("w" + std::to_string(i));
    TestProject project(words, {{255, 200, 9, 510}, {255, 200, 7, 510}});
    project->startEdgeId = 1000;
    project->windowLength = 4;
    WindowRun run(*project, {255}, {510}, 3);
    expectCandidates(run.local.byId, {{{255, 200, 0, 510}, {0, 1}, {1000, 2000}, {0, 4}, {255, 200, 0, 510}}});
}

TEST(CandidateExtraction, SignatureReadsTheFirst201Values) {
    // Rows 2 and 3 differ from the search path only at positions 202 and 203: their row patterns
    // hash alike, so row 3 makes no candidate of its own and does not spell row 2's.
    std::vector<long> path(205, B);
    path.front() = A;
    path.back() = C;
    std::vector<long> second = path, third = path;
    second[202] = X;
    third[203] = X;
    TestProject project(kWords, {path, second, third});
    project->startEdgeId = 1000;
    project->windowLength = 205;
    WindowRun run(*project, {A}, {C}, 204);
    std::vector<long> pattern = path;
    pattern[202] = 0;
    expectCandidates(run.local.byId, {{pattern, {0, 1}, {1000, 2000}, {0, 205}, pattern}});
    std::vector<long> thirdPattern = path;
    thirdPattern[203] = 0;
    EXPECT_EQ(signatureByHand(thirdPattern), signatureByHand(pattern));
}

TEST(CandidateExtraction, Similarity) {
    struct Case {
        std::vector<long> a, b;
        int windowLength;
        bool similar;
        std::vector<long> rowPattern;  // when similar
    };
    const std::vector<Case> cases = {
        {{1, 2, 3}, {1, 2, 3}, 3, true, {1, 2, 3}},
        {{1, 2, 3}, {1, 6, 3}, 3, true, {1, 0, 3}},
        {{1, 2, 3}, {1, 6, 3}, 2, true, {1, 0, 3}},
        {{1, 2, 3}, {6, 2, 3}, 3, false, {}},            // slot in the first column
        {{1, 2, 3}, {1, 2, 6}, 3, false, {}},            // slot in the last column
        {{1, 2, 3, 4}, {1, 6, 7, 4}, 4, false, {}},      // a slot after a slot
        {{1, 2, 3, 4, 5}, {1, 6, 3, 7, 5}, 5, false, {}},  // two slots
        {{1, 2, 3}, {1, 6, 3}, 4, false, {}},            // fewer columns than the window: no slot
        {{1, 2, 3}, {1, 2, 3}, 4, true, {1, 2, 3}},
        {{1, 2, 3}, {1, 2, 3}, 1000, true, {1, 2, 3}},
        {{1, 0, 3}, {1, 0, 3}, 3, true, {1, 0, 3}},      // a 0 in both rows is a slot too
        {{1, 0, 3}, {1, 0, 3}, 4, false, {}},
        {{1, 2, 0}, {1, 2, 0}, 3, false, {}},
        {{1}, {1}, 4, true, {1}},
        {{1}, {2}, 1, false, {}},
    };
    TestProject project(kWords, {{A, B, C}});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " " + ::testing::PrintToString(c.b) + " window " +
                     std::to_string(c.windowLength));
        project->windowLength = c.windowLength;
        const int n = static_cast<int>(c.a.size());
        const Matrix m = matrixOf({c.a, c.b}, n);
        std::vector<long> rowPattern(c.a.size(), -1);
        std::ostringstream log;
        EXPECT_EQ(project->isSimilar(0, 1, m, rowPattern, log), c.similar);
        if (c.similar) {
            EXPECT_EQ(rowPattern, c.rowPattern);
        }
    }
    const Matrix empty(2, 0);
    std::vector<long> none;
    std::ostringstream log;
    project->windowLength = 0;
    EXPECT_FALSE(project->isSimilar(0, 1, empty, none, log));
}

class Generalisation : public testing::Test {
protected:
    Generalisation() : project(kWords, {{A, B, C}}) { project->coverage = 0.5; }

    Rows generalise(const Rows& rows) {
        Matrix m = matrixOf(rows, static_cast<int>(rows.front().size()));
        std::ostringstream log;
        project->lookForEquivalenceClasses(&project->patterns, &m, log);
        return rowsOf(m);
    }

    TestProject project;
};

TEST_F(Generalisation, CoverageOfTheClass) {
    // Class 601 = {b, x, y}; the column holds b (twice) and x: 2 distinct hits of 3 members score
    // 2 + 10000 * 2 / 3, about 6669. Counting the rows instead would give 3 hits and 10003.
    addPattern(project->patterns, 600, {A, 0, C}, {{601, {B, X, Y}}});
    const Rows rows = {{A, B, C}, {A, X, C}, {A, F, C}, {A, B, C}};
    EXPECT_EQ(generalise(rows), (Rows{{A, 601, C}, {A, 601, C}, {A, F, C}, {A, 601, C}}));
    project->coverage = 0.66;
    EXPECT_EQ(generalise(rows), (Rows{{A, 601, C}, {A, 601, C}, {A, F, C}, {A, 601, C}}));
    project->coverage = 0.667;  // 6670 > 6668.67
    EXPECT_EQ(generalise(rows), rows);
    project->coverage = 0.7;
    EXPECT_EQ(generalise(rows), rows);
}

TEST_F(Generalisation, EachColumnTakesItsBestClass) {
    // Column 0 {a, d} fills class 603 = {a, d} (score 10002); column 1 {b, x} scores 6669 with 601
    // and 3334 with 602 = {x, e, f}; column 2 {c, y} has only y of 601 (3334, under 5000).
    addPattern(project->patterns, 600, {A, 0, C, 0, E, 0}, {{602, {X, E, F}}, {601, {B, X, Y}}, {603, {A, D}}});
    EXPECT_EQ(generalise({{A, B, C}, {D, X, Y}, {A, X, C}}), (Rows{{603, 601, C}, {603, 601, Y}, {603, 601, C}}));
}

TEST_F(Generalisation, EqualScoresKeepTheSmallerClassId) {
    // 601 = {b, y, d} and 602 = {x, e, f} both have one hit of three members; 602 is indexed first
    // and its member comes first in the column.
    addPattern(project->patterns, 600, {A, 0, C, 0}, {{602, {X, E, F}}, {601, {B, Y, D}}});
    project->coverage = 0.3;
    EXPECT_EQ(generalise({{A, X, C}, {A, B, C}}), (Rows{{A, X, C}, {A, 601, C}}));
}

TEST_F(Generalisation, ScoresEqualInSinglePrecisionTie) {
    // 601: one hit of 1875 members, 6.333333333333333; 602: three hits of 9000 members,
    // 6.333333333333334. Equal as floats, so the smaller id wins although its score is smaller.
    std::vector<long> first{B}, second{X, Y, F};
    for (long i = 0; i < 1874; ++i) first.push_back(100000 + i);
    for (long i = 0; i < 8997; ++i) second.push_back(200000 + i);
    const double low = 1 + 10000.0 * 1 / 1875, high = 3 + 10000.0 * 3 / 9000;
    ASSERT_LT(low, high);
    ASSERT_EQ(static_cast<float>(low), static_cast<float>(high));
    addPattern(project->patterns, 600, {A, 0, C, 0}, {{602, second}, {601, first}});
    project->coverage = 0.0001;
    EXPECT_EQ(generalise({{A, X, C}, {A, B, C}, {A, Y, C}, {A, F, C}}),
              (Rows{{A, X, C}, {A, 601, C}, {A, Y, C}, {A, F, C}}));
}

// A generalised column turns rows that differ only in class members into identical rows; the full
// matrix keeps the raw vertices. The same window with a coverage the class misses keeps the slot.
TEST(CandidateExtraction, CandidatesOverAGeneralisedColumn) {
    for (bool throughDriver : {false, true}) {
        SCOPED_TRACE(throughDriver ? "getCandidates" : "step by step");
        TestProject project(kWords, {{A, B, C}, {A, X, C}, {A, F, C}, {A, B, C}});
        addPattern(project->patterns, 600, {A, 0, C}, {{601, {B, X, Y}}});
        project->startEdgeId = 1000;
        project->windowLength = 3;
        const Rows raw = {{A, B, C}, {A, X, C}, {A, F, C}, {A, B, C}};
        const Rows generalised = {{A, 601, C}, {A, 601, C}, {A, F, C}, {A, 601, C}};
        const std::vector<long> starts = {1000, 2000, 3000, 4000};
        const std::vector<Want> covered = {
            {{A, 601, C}, {0, 1, 3}, {1000, 2000, 4000}, {0, 3}, {A, 601, C}},
            {{A, 0, C}, {0, 1, 2, 3}, starts, {0, 3}, {A, 0, C}},
        };
        const std::vector<Want> uncovered = {
            {{A, 0, C}, {0, 1, 2, 3}, starts, {0, 3}, {A, 0, C}},
            {{A, B, C}, {0, 3}, {1000, 4000}, {0, 3}, {A, B, C}},
        };
        for (double coverage : {0.5, 0.7, 0.5}) {
            SCOPED_TRACE(coverage);
            project->coverage = coverage;
            const std::vector<Want>& want = coverage < 0.6 ? covered : uncovered;
            if (throughDriver) {
                tessel::Patterns local;
                std::ostringstream log;
                std::set<long> start{A}, end{C};
                project->getCandidates(start, end, 2, &local, &project->patterns, log);
                expectCandidates(local.byId, want);
                const tessel::Pattern* p = local.byId.begin()->second;
                EXPECT_EQ(rowsOf(*p->generalizedMatrix), coverage < 0.6 ? generalised : raw);
                EXPECT_EQ(rowsOf(*p->fullMatrix), raw);
            } else {
                WindowRun run(*project, {A}, {C}, 2);
                EXPECT_EQ(run.gathered, raw);
                EXPECT_EQ(rowsOf(*run.generalized), coverage < 0.6 ? generalised : raw);
                EXPECT_EQ(rowsOf(*run.full), raw);
                expectCandidates(run.local.byId, want, run.generalized.get(), run.full.get(), run.starts.get());
            }
        }
    }
}

TEST(CandidateExtraction, NoCandidateIsPruned) {
    TestProject project(kWords, {{A, B, C}, {A, X, C}});
    PatternAcquisition::Candidates candidates;
    candidates.emplace(0, new tessel::Pattern(0, 1, {A, 0, C}));
    candidates.emplace(0, new tessel::Pattern(0, 2, {A, B, C}));
    candidates.begin()->second->matrixRows = {0, 1};
    std::ostringstream log;
    project->deleteNonSigPatterns(candidates, log);
    EXPECT_EQ(candidates.size(), 2u);
    for (auto& entry : candidates) delete entry.second;
}

TEST(CandidateExtraction, SequenceLength) {
    // Words: * 1, w 2, cat 3, . 4, dog 5. Class 612 has mean length 1.75, pattern 607 length 2.5;
    // "*" and "." count nothing, every other value (0 and an unknown id too) counts 1.
    TestProject project({"*", "w", "cat", ".", "dog"}, {{1, 2, 3, 4}});
    addPattern(project->patterns, 607, {2, 3})->length = 2.5f;
    addPattern(project->patterns, 620, {2, 0, 607}, {{612, {3, 5}}});
    project->getEquClass(612)->meanLength = 1.75f;
    const Matrix m = matrixOf({{1, 2, 612, 607, 4, 0, 9999}, {5, 5, 1, 4}}, 7);
    EXPECT_DOUBLE_EQ(project->getSequenceLength(m, 0), 0 + 1 + 1.75 + 2.5 + 0 + 1 + 1);
    EXPECT_DOUBLE_EQ(project->getSequenceLength(m, 1), 1 + 1 + 0 + 0 + 1 + 1 + 1);
}
