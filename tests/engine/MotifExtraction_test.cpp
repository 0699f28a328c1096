// Motif extraction on graphs small enough to count by hand: the passage counts C, the continuation
// probabilities M, the drops found with a running minimum, their pairing into segments, boundary
// mode, and the motifs cut out of a candidate (ends trimmed of "*" and ".", slot classes copied).
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::TestProject;

namespace {

using Pattern = tessel::Pattern;

// P(X <= 1) for X ~ Binomial(5, 0.9): the p-value of seeing one of five passages go on when nine
// in ten are expected to. n * p = 4.5, so the engine sums exactly too.
const double kOneOfFive = std::pow(0.1, 5) + 5 * 0.9 * std::pow(0.1, 4);

// The lines of the log that begin with one of the prefixes, in order.
std::vector<std::string> linesStartingWith(const std::string& log, const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

void setParameters(PatternAcquisition& pa, int boundaryMode = 0) {
    pa.eta = 0.9;
    pa.minSignificance = 0.9;
    pa.minPatternLength = 2;
    pa.boundaryMode = boundaryMode;
    pa.verbosity = 2;  // drop and candidate lines without the matrix dumps
    pa.skipEmptyWords = 0;
}

struct Properties {
    std::vector<tessel::Bundle> bundles;
    std::string log;
};

Properties properties(PatternAcquisition& pa, const std::vector<long>& sequence) {
    Pattern candidate(0, 0, sequence);
    PatternAcquisition::PatternIStruct work(static_cast<int>(sequence.size()), &pa.segmentKeys,
                                            pa.graph->uniqueId + MAX_VERTICES);
    std::ostringstream log;
    pa.calcPatternProperties(work, &candidate, static_cast<int>(pa.graph->numEdges()), log);
    return {work.bundles, log.str()};
}

const std::vector<std::string> kDropLines = {"RIGHT* ", "LEFT* ", "CANDIDATE: "};

}  // namespace

// Words b 1, c 2, d 3, x 4, y 5, a 6, e 7; the search path a b c d e and four sentences x b c d y.
// Loops (edge id 0) sit on x, y and a (ids 4 up to the largest source, e), so E = 25 + 3 = 28 and
// a has two out-edges. Positions 0..4 = a b c d e.
//
//   C  (sub-path j..i, symmetric)      M  (below: right-moving, above: left-moving, diagonal C/E)
//      a  b  c  d  e                        a     b     c     d     e
//   a  2  1  1  1  1                   a  2/28  1/5   1/5   1/5   1
//   b  1  5  5  5  1                   b  1/2   5/28  1     1     1
//   c  1  5  5  5  1                   c  1     1     5/28  1     1
//   d  1  5  5  5  1                   d  1     1     1     5/28  1
//   e  1  1  1  1  1                   e  1     1/5   1/5   1/5   1/28
//
// No probability falls below the diagonal value it starts from, so each right run has its only
// event at the last position and each left run at the first: right drops (i, i, 3) for i = 0..2,
// left drops (e, 1, e) for e = 4..2. The small p-values are S[4][1] = S[4][2] (one of five b c d /
// c d passages goes on to e) and S[0][3] = S[0][2] (one of five is preceded by a), all kOneOfFive;
// the others are 1 or close to it (every passage goes on, or P(X <= 1 | 2, 0.9 * 2/28) for S[1][0]).
// Pairing: only the right drop at 1 with the left drop at 3 has two small p-values and the segment
// inside its columns: begin 1 (d = S[0][3] <= a = S[2][1]), end 3 (c = S[2][3] > b = S[4][1]); a
// pair with a p-value near 1 scores about 0.5 and is rejected.
TEST(MotifExtraction, DropsAndPairsOfAHandCountedCandidate) {
    std::vector<std::vector<long>> trails = {{6, 1, 2, 3, 7}};
    for (int k = 0; k < 4; ++k) trails.push_back({4, 1, 2, 3, 5});
    TestProject project({"b", "c", "d", "x", "y", "a", "e"}, trails);
    setParameters(*project);
    ASSERT_EQ(project->graph->numEdges(), 28);

    const Properties got = properties(*project, {6, 1, 2, 3, 7});
    EXPECT_EQ(linesStartingWith(got.log, kDropLines),
              (std::vector<std::string>{"RIGHT* 0 0 3", "RIGHT* 1 1 3", "RIGHT* 2 2 3", "LEFT* 4 1 4", "LEFT* 3 1 3",
                                        "LEFT* 2 1 2", "CANDIDATE: 3 1"}));
    ASSERT_EQ(got.bundles.size(), 1u);
    const tessel::Bundle& b = got.bundles[0];
    EXPECT_EQ(b.leftEnd, 1);
    EXPECT_EQ(b.rightEnd, 3);
    EXPECT_EQ(b.paths, 5);
    EXPECT_NEAR(b.pValue, 1 - kOneOfFive, 1e-9);
    EXPECT_NEAR(b.sigLeft, 1 - kOneOfFive, 1e-9);
    EXPECT_NEAR(b.sigRight, 1 - kOneOfFive, 1e-9);
    EXPECT_DOUBLE_EQ(b.probLeft, 1.0);   // M[3][1]
    EXPECT_DOUBLE_EQ(b.probRight, 1.0);  // M[1][3]
    EXPECT_EQ(b.segment, (std::vector<long>{1, 2, 3}));
}

// The best probability of a run changes only at an event: it is the running minimum from the
// diagonal value. Words b 1, c 2, d 3, x 4, y 5, v 6, f 7, a 8, e 9 (loops on 4..8, f among them);
// sentences a b c d f e, x b c d f y, x v c d f y (twice), x b c d y (twice), twelve b and twelve f.
// E = 58 + 5 = 63. Positions 0..5 = a b c d f e.
//   Right run from b (1): M[1][1] = 16/63 = 0.254; M[2][1] = C(b c)/C(b) = 4/16 = 0.25, an event
//   (too short to record, but it is the new previous event); M[3][1] = 1; M[4][1] = 2/4 = 0.5 is a
//   drop from the step before but not below 0.25, so no event; the last position ends the run:
//   (1, 2, 4).
//   Left run to f (4): M[4][4] = 17/63 = 0.270; M[3][4] = C(d f)/C(f) = 4/17 = 0.235, an event;
//   M[2][4] = 1; M[1][4] = C(b c d f)/C(c d f) = 2/4 = 0.5, no event; position 0 ends it: (4, 1, 3).
//   The other runs have no probability below their start and end at the last (first) position.
TEST(MotifExtraction, DropsKeepARunningMinimum) {
    std::vector<std::vector<long>> trails = {{8, 1, 2, 3, 7, 9}, {4, 1, 2, 3, 7, 5}, {4, 6, 2, 3, 7, 5},
                                             {4, 6, 2, 3, 7, 5}, {4, 1, 2, 3, 5},    {4, 1, 2, 3, 5}};
    trails.push_back(std::vector<long>(12, 1));
    trails.push_back(std::vector<long>(12, 7));
    TestProject project({"b", "c", "d", "x", "y", "v", "f", "a", "e"}, trails);
    setParameters(*project);
    ASSERT_EQ(project->graph->numEdges(), 63);

    const Properties got = properties(*project, {8, 1, 2, 3, 7, 9});
    EXPECT_EQ(linesStartingWith(got.log, {"RIGHT* ", "LEFT* "}),
              (std::vector<std::string>{"RIGHT* 0 0 4", "RIGHT* 1 2 4", "RIGHT* 2 2 4", "RIGHT* 3 3 4", "LEFT* 5 1 5",
                                        "LEFT* 4 1 3", "LEFT* 3 1 3", "LEFT* 2 1 2"}));
}

// Boundary mode: a candidate whose every passage of b c d runs on to its last element (or comes
// from its first) has no drop there, so nothing is significant; boundary mode sets the p-value of
// reaching that end with more than three passages to 0, which closes the segment b c d.
//   Sentences all ending in e (words b 1, c 2, d 3, x 4, a 5, e 6): S[4][1..3] = 0, so the pair of
//   the right drop at 1 with the left drop at 3 ends at 3 with pr = 0 and begins at 1 with
//   pl = S[0][3] = kOneOfFive.
//   Sentences all starting with a (words b 1, c 2, d 3, y 4, e 5, a 6): mirrored, S[0][1..3] = 0,
//   pl = 0 and pr = S[4][0] = kOneOfFive.
TEST(MotifExtraction, BoundaryModeClosesARunAtTheCandidatesEnds) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<long> searchPath, others;
        double sigLeft, sigRight;
    };
    const Case cases[] = {
        {"runs end at the last element", {"b", "c", "d", "x", "a", "e"}, {5, 1, 2, 3, 6}, {4, 1, 2, 3, 6}, 1.0,
         1 - kOneOfFive},
        {"runs start at the first element", {"b", "c", "d", "y", "e", "a"}, {6, 1, 2, 3, 5}, {6, 1, 2, 3, 4},
         1 - kOneOfFive, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<long>> trails = {c.searchPath};
        for (int k = 0; k < 4; ++k) trails.push_back(c.others);
        TestProject project(c.words, trails);

        setParameters(*project, 0);
        EXPECT_TRUE(properties(*project, c.searchPath).bundles.empty());

        setParameters(*project, 1);
        const Properties got = properties(*project, c.searchPath);
        ASSERT_EQ(got.bundles.size(), 1u);
        const tessel::Bundle& b = got.bundles[0];
        EXPECT_EQ(b.leftEnd, 1);
        EXPECT_EQ(b.rightEnd, 3);
        EXPECT_EQ(b.paths, 5);
        EXPECT_NEAR(b.pValue, 1 - kOneOfFive / 2, 1e-9);
        EXPECT_NEAR(b.sigLeft, c.sigLeft, 1e-9);
        EXPECT_NEAR(b.sigRight, c.sigRight, 1e-9);
    }
}

// Two pairs that give one segment keep the first pair's record. Words b 1, c 2, d 3, x 4, y 5,
// z 6, a 7, e 8; sentences a b c d e, five x b c d e and six z c d y; boundary mode, so
// S[4][1..3] = 0 (six passages reach e). The right drop at 1 pairs with the left drop at 3 first:
// begin 1 with pl = S[0][3] = P(X <= 1 | 6, 0.9 * 6/12) (six of the twelve c d passages come from
// b), end 3 with pr = 0. Then with the left drop at 4: the same segment with pl = S[0][4] =
// P(X <= 1 | 6, 0.9 * 6/6), far smaller, so a higher significance; it only raises the rank.
TEST(MotifExtraction, TwoPairsOfOneSegmentKeepTheFirstPairsRecord) {
    std::vector<std::vector<long>> trails = {{7, 1, 2, 3, 8}};
    for (int k = 0; k < 5; ++k) trails.push_back({4, 1, 2, 3, 8});
    for (int k = 0; k < 6; ++k) trails.push_back({6, 2, 3, 5});
    TestProject project({"b", "c", "d", "x", "y", "z", "a", "e"}, trails);
    setParameters(*project, 1);

    const Properties got = properties(*project, {7, 1, 2, 3, 8});
    EXPECT_EQ(linesStartingWith(got.log, {"CANDIDATE: "}), (std::vector<std::string>{"CANDIDATE: 3 1"}));
    ASSERT_EQ(got.bundles.size(), 1u);
    const tessel::Bundle& b = got.bundles[0];
    const double halfOfSix = std::pow(0.55, 6) + 6 * 0.45 * std::pow(0.55, 5);  // P(X <= 1 | 6, 0.45)
    EXPECT_EQ(b.leftEnd, 1);
    EXPECT_EQ(b.rightEnd, 3);
    EXPECT_EQ(b.paths, 6);
    EXPECT_NEAR(b.pValue, 1 - halfOfSix / 2, 1e-9);
    EXPECT_NEAR(b.sigRight, 1 - halfOfSix, 1e-9);
    EXPECT_DOUBLE_EQ(b.sigLeft, 1.0);
    EXPECT_DOUBLE_EQ(b.probLeft, 1.0);   // M[3][1] = 6/6
    EXPECT_DOUBLE_EQ(b.probRight, 0.5);  // M[1][3] = 6/12
}

// A candidate becomes its motifs. Words * 1, b 2, c 3, d 4, . 5, w 6, x 7, y 8, a 9, e 10;
// sentences a * b c d . e (the search path), x * b c d . y twice and x * b w d . y twice. The
// candidate a * b [c w] d . e counts like the first test with the core * b [c w] d . passed five
// times: the one significant pair runs from 1 to 5 with p-values kOneOfFive at both ends; the "*"
// in front and the "." behind are cut off, leaving b [c w] d, positions 2 to 4.
TEST(MotifExtraction, MotifsOfACandidate) {
    std::vector<std::vector<long>> trails = {{9, 1, 2, 3, 4, 5, 10}};
    for (int k = 0; k < 2; ++k) trails.push_back({7, 1, 2, 3, 4, 5, 8});
    for (int k = 0; k < 2; ++k) trails.push_back({7, 1, 2, 6, 4, 5, 8});
    TestProject project({"*", "b", "c", "d", ".", "w", "x", "y", "a", "e"}, trails);
    setParameters(*project);
    std::ostringstream log;

    // A candidate with nothing significant in it leaves no motif.
    {
        tessel::Patterns local;
        local.byId.emplace(0, new Pattern(0, 0, {9, 1}));
        EXPECT_FALSE(project->extractMotifs(&local, log));
        EXPECT_TRUE(local.byId.empty());
    }

    tessel::Patterns local;
    auto* candidate = new Pattern(0, 0, {9, 1, 2, 0, 4, 5, 10});
    ASSERT_EQ(candidate->slotRefs.size(), 1u);
    auto* slotClass = new tessel::EquivalenceClass();
    slotClass->slotKey = candidate->slotRefs[0].first;
    slotClass->sequenceLoc = 3;
    slotClass->content = {{3, 1}, {6, 1}};
    project->calcEquClassProperties(slotClass, log);
    candidate->equClasses.push_back(slotClass);
    candidate->startEdgeIds = {1000, 2000, 4000};
    const long slotKey = slotClass->slotKey;
    local.byId.emplace(0, candidate);  // the local store frees it from here on

    std::ostringstream motifLog;
    ASSERT_TRUE(project->extractMotifs(&local, motifLog));
    ASSERT_EQ(local.byId.size(), 1u);
    const Pattern* motif = local.byId.begin()->second;
    EXPECT_EQ(local.byId.begin()->first, 0);
    EXPECT_EQ(motif->id, 0);
    EXPECT_EQ(motif->sequence, (std::vector<long>{2, 0, 4}));
    EXPECT_EQ(motif->bundle.leftEnd, 2);
    EXPECT_EQ(motif->bundle.rightEnd, 4);
    EXPECT_EQ(motif->bundle.paths, 5);
    EXPECT_EQ(motif->bundle.segment, (std::vector<long>{2, 0, 4}));
    EXPECT_NEAR(motif->bundle.pValue, 1 - kOneOfFive, 1e-9);
    EXPECT_FLOAT_EQ(motif->significance, static_cast<float>(1 - kOneOfFive));
    EXPECT_EQ(motif->window, (std::pair<int, int>{0, 3}));
    EXPECT_EQ(motif->startEdgeIds, (std::vector<long>{1000, 2000, 4000}));
    EXPECT_EQ(motif->hierarchyLevel, 1);
    EXPECT_FLOAT_EQ(motif->length, 3.0f);  // two words and a class of words

    // The slot keeps its class, copied: the motif's slot ref is keyed by the motif's signature.
    ASSERT_EQ(motif->slotRefs.size(), 1u);
    EXPECT_EQ(motif->slotRefs[0].first, motif->signature);
    EXPECT_EQ(motif->slotRefs[0].second, 1u);
    ASSERT_EQ(motif->equClasses.size(), 1u);
    const tessel::EquivalenceClass* copied = motif->equClasses[0];
    EXPECT_EQ(copied->id, 0);
    EXPECT_EQ(copied->slotKey, slotKey);
    EXPECT_EQ(copied->sequenceLoc, 3);
    EXPECT_EQ(copied->content, (std::map<long, int>{{3, 1}, {6, 1}}));
    EXPECT_EQ(copied->capacity, 2);
    EXPECT_NE(motifLog.str().find(std::to_string(motif->signature) + " 1\n"), std::string::npos);

    // A candidate of a window holds its ids as rows of the window: the motif gets the rows' ids.
    {
        tessel::Patterns rowsLocal;
        auto* fromRows = new Pattern(0, 0, {9, 1, 2, 0, 4, 5, 10});
        auto* rowsClass = new tessel::EquivalenceClass();
        rowsClass->slotKey = fromRows->slotRefs[0].first;
        rowsClass->sequenceLoc = 3;
        rowsClass->content = {{3, 1}, {6, 1}};
        project->calcEquClassProperties(rowsClass, log);
        fromRows->equClasses.push_back(rowsClass);
        std::vector<long> rowIds = {1000, 1500, 2000, 3000, 4000};
        fromRows->rowStartEdgeIds = &rowIds;
        fromRows->matrixRows = {0, 2, 4};
        fromRows->startIdsInRows = true;
        rowsLocal.byId.emplace(0, fromRows);
        std::ostringstream rowsLog;
        ASSERT_TRUE(project->extractMotifs(&rowsLocal, rowsLog));
        ASSERT_EQ(rowsLocal.byId.size(), 1u);
        EXPECT_EQ(rowsLocal.byId.begin()->second->startEdgeIds, (std::vector<long>{1000, 2000, 4000}));
        EXPECT_FALSE(rowsLocal.byId.begin()->second->startIdsInRows);
    }
}

// Where an element's vertices come from, and what it adds to the length: a word 1 (but "*" and "."
// nothing), a class its leaves and mean length, a slot its class, a slot without a class an error.
TEST(MotifExtraction, VertexSetOfAPosition) {
    auto fill = [](tessel::Patterns& store) { store_fixtures::addPattern(store, 50, {2, 0, 4}, {{51, {3, 6}}}); };
    TestProject project({"*", "b", "c", "d", ".", "w"}, {{1, 2, 3, 4, 5}, {2, 6, 4}}, fill);
    project->getEquClass(51)->meanLength = 1.5f;
    Pattern p(0, 0, {1, 2, 51, 0, 5, 0, 4});
    auto* slotClass = new tessel::EquivalenceClass();
    slotClass->content = {{3, 1}, {51, 1}};
    slotClass->meanLength = 2.5f;
    p.equClasses.push_back(slotClass);  // fills the slot at 3; the slot at 5 has none

    struct Case {
        int position;
        std::set<long> vertices;
        float length;
        bool error;
    };
    const Case cases[] = {
        {0, {1}, 0, false}, {1, {2}, 1, false}, {2, {3, 6}, 1.5f, false},
        {3, {3, 6}, 2.5f, false}, {4, {5}, 0, false}, {5, {0}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::set<long> vertices;
        float length = 0;
        std::ostringstream log;
        project->getSequenceIndexProp(&p, c.position, vertices, length, log);
        EXPECT_EQ(vertices, c.vertices);
        EXPECT_FLOAT_EQ(length, c.length);
        EXPECT_EQ(log.str().rfind("**ERROR: CANNOT FIND EQUIVALENCE CLASS OF PATTERN INDEX 5\n", 0) == 0, c.error)
            << log.str();
    }
}
