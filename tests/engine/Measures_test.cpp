// The recursive measures of patterns and classes, the derived fields of a class, the path of a
// pattern as vertex sets, and its unique paths with and without traced path hashes, on small
// hand-built stores whose values are worked out by hand.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

using engine_fixtures::TestProject;
using store_fixtures::addPattern;

namespace {

// Each word's byte length is its id.
const std::vector<std::string> kWords = {"a", "bb", "ccc", "dddd", "eeeee", "xxxxxx"};
enum : long { A = 1, BB, CCC, DDDD, EEEEE, XX };

// The hash of an occurrence's vertices: ",%d%c" per vertex (no character for code 0), then
// h = 5h + c over signed chars, as a signed 32-bit value.
long pathHash(const std::vector<long>& vertices) {
    std::string text;
    for (long v : vertices) {
        char digits[32];
        std::snprintf(digits, sizeof digits, ",%d", static_cast<int>(v));
        text += digits;
        const char code = static_cast<char>(v % 255);
        if (code != 0) text += code;
    }
    std::uint32_t h = 0;
    for (char c : text) h = 5u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return static_cast<std::int32_t>(h);
}

std::unique_ptr<UniquePathsTracer::PathHashes> hashes(UniquePathsTracer::PathHashes entries) {
    return std::make_unique<UniquePathsTracer::PathHashes>(std::move(entries));
}

// Patterns and classes for the recursive measures (no graph needed beyond the lexicon):
//   P810 = (a [K811: ccc xxxxxx])                          capacity 2
//   P800 = (a [K801: bb dddd eeeee P810] ccc)              capacity 1+1+1+2 = 5
//   P840 = (a [K830: a bb ccc] bb)                         capacity 3
//   P820 = (P810 K830 a)                                   capacity 2*3 = 6
//   P860 = (a [K850: K830 a] bb)                           capacity 3+1 = 4
//   P870 = (a bb ccc)                                      capacity 1, mean length 3
//   P875 = (a [K876: (empty)] bb)                          capacity 0
class Measures : public testing::Test {
protected:
    Measures() : project(kWords, {{A, BB, CCC}}) {
        tessel::Patterns& s = project->patterns;
        addPattern(s, 810, {A, 0}, {{811, {CCC, XX}}});
        addPattern(s, 800, {A, 0, CCC}, {{801, {BB, DDDD, EEEEE, 810}}});
        addPattern(s, 840, {A, 0, BB}, {{830, {A, BB, CCC}}});
        addPattern(s, 820, {810, 830, A});
        addPattern(s, 860, {A, 0, BB}, {{850, {830, A}}});
        addPattern(s, 870, {A, BB, CCC});
        addPattern(s, 875, {A, 0, BB}, {{876, {}}});
    }

    tessel::Pattern* pattern(int id) { return project->getPattern(id); }
    tessel::EquivalenceClass* equClass(long id) { return project->getEquClass(id); }

    TestProject project;
    std::ostringstream log;
};

}  // namespace

TEST_F(Measures, Capacities) {
    EXPECT_EQ(project->getPatternCapacity(pattern(870), log), 1);
    EXPECT_EQ(project->getPatternCapacity(pattern(810), log), 2);
    EXPECT_EQ(project->getEquClassCapacity(equClass(801), log), 5);
    EXPECT_EQ(project->getPatternCapacity(pattern(800), log), 5);
    EXPECT_EQ(project->getPatternCapacity(pattern(820), log), 6);
    EXPECT_EQ(project->getEquClassCapacity(equClass(850), log), 4);
    EXPECT_EQ(project->getPatternCapacity(pattern(860), log), 4);
    EXPECT_EQ(project->getEquClassCapacity(equClass(876), log), 0);
    EXPECT_EQ(project->getPatternCapacity(pattern(875), log), 0);
    EXPECT_EQ(log.str(), "");
}

TEST_F(Measures, MeanLengths) {
    EXPECT_DOUBLE_EQ(project->getPatternMeanLength(pattern(870), log), 3);
    // (a [slot] K830 P810 bb): word 1, slot class 2, class 1.5, pattern length 2.5, word 1.
    addPattern(project->patterns, 880, {A, 0, 830, 810, BB}, {{881, {CCC, DDDD}}});
    equClass(881)->meanLength = 2.0f;
    equClass(830)->meanLength = 1.5f;
    pattern(810)->length = 2.5f;
    EXPECT_DOUBLE_EQ(project->getPatternMeanLength(pattern(880), log), 1 + 2 + 1.5 + 2.5 + 1);
}

TEST_F(Measures, MeanLetterLengths) {
    // A pattern member counts its mean length (3 for P870, not its length field nor its letters); a
    // class member counts its id's word, which is empty beyond the lexicon.
    pattern(870)->length = 9.5f;
    addPattern(project->patterns, 885, {A, 0, BB}, {{886, {BB, CCC, 870, 830}}});
    EXPECT_DOUBLE_EQ(project->getEquClassMeanLetterLength(equClass(886), log), (2 + 3 + 3 + 0) / 4.0);
    EXPECT_DOUBLE_EQ(project->getPatternMeanLetterLength(pattern(870), log), 1 + 2 + 3);
    // (a [slot: ccc dddd] K830 P870 bb): 1 + 3.5 + (1+2+3)/3 + 6 + 2.
    addPattern(project->patterns, 890, {A, 0, 830, 870, BB}, {{891, {CCC, DDDD}}});
    EXPECT_DOUBLE_EQ(project->getPatternMeanLetterLength(pattern(890), log), 1 + 3.5 + 2 + 6 + 2);
    EXPECT_EQ(project->getEquClassMeanLetterLength(equClass(876), log), 0);
}

TEST_F(Measures, PathAsVertexSets) {
    // (a K850 [slot: dddd K830] P810 bb); classes give their leaves, nested classes expanded.
    addPattern(project->patterns, 895, {A, 850, 0, 810, BB}, {{896, {DDDD, 830}}});
    std::vector<std::set<long>> path;
    project->getPath(pattern(895), path);
    const std::vector<std::set<long>> want = {{A}, {A, BB, CCC}, {A, BB, CCC, DDDD}, {810}, {BB}};
    EXPECT_EQ(path, want);
}

TEST_F(Measures, CyclesEndTheWalk) {
    // K900 holds itself; K901 and K902 hold each other; P911's slot class holds P911.
    addPattern(project->patterns, 899, {A, 0, BB}, {{900, {A, 900}}});
    addPattern(project->patterns, 903, {A, 0, BB, 0, CCC}, {{901, {902, BB}}, {902, {901, CCC}}});
    addPattern(project->patterns, 911, {A, 0, BB}, {{912, {911, CCC}}});
    addPattern(project->patterns, 913, {911, 900, 901});
    project->graph->pathTracer.pathHashes[911] = hashes({{1000, 1}});

    std::set<long> leaves;
    project->getEquClassContent(900, leaves);
    EXPECT_EQ(leaves, (std::set<long>{A}));
    leaves.clear();
    project->getEquClassContent(901, leaves);
    EXPECT_EQ(leaves, (std::set<long>{BB, CCC}));

    for (long id : {900L, 901L, 912L}) {
        project->getEquClassCapacity(equClass(id), log);
        project->getEquClassMeanLetterLength(equClass(id), log);
        project->calcEquClassProperties(equClass(id), log);
        PatternAcquisition::OccurrenceMap map{{1000, 0}};
        project->equClassTracer(equClass(id), map, 0, log);
    }
    for (int id : {899, 903, 911, 913}) {
        project->getPatternCapacity(pattern(id), log);
        project->getPatternMeanLetterLength(pattern(id), log);
        std::vector<std::set<long>> path;
        project->getPath(pattern(id), path);
        EXPECT_EQ(path.size(), pattern(id)->sequence.size());
        PatternAcquisition::OccurrenceMap map{{999, 0}};
        project->patternsTracer(pattern(id), map, 1, log);
        project->calcUniquePaths(pattern(id), log);
    }
    EXPECT_EQ(equClass(912)->totalOccInClass, 2);
}

// Derived fields of a class on a graph. Trails: (a bb ccc), (bb xxxxxx ccc), (xxxxxx bb), (P700 ccc);
// the highest source vertex is 700, so every vertex from 4 to 699 has a loop.
// Out-degrees: bb 3, ccc 3, dddd 1 (its loop), xxxxxx 3 (two edges and a loop), P700 1.
TEST(ClassProperties, FromMembersAndCounts) {
    TestProject project(kWords, {{A, BB, CCC}, {BB, XX, CCC}, {XX, BB}, {700, CCC}});
    tessel::Patterns& s = project->patterns;
    tessel::Pattern* p700 = addPattern(s, 700, {A, BB});
    p700->length = 2.5f;
    p700->hierarchyLevel = 3;
    addPattern(s, 709, {A, 0, CCC}, {{710, {CCC, XX}}});
    addPattern(s, 719, {BB, 0, CCC}, {{720, {BB, DDDD, 700, 710}}});
    tessel::EquivalenceClass* k710 = project->getEquClass(710);
    k710->totalOcc = 9;
    k710->meanLength = 1.5f;
    k710->hierarchyLevel = 2;
    tessel::EquivalenceClass* k720 = project->getEquClass(720);
    k720->content[BB] = 2;
    k720->content[710] = 4;
    std::ostringstream log;

    // bb: 3 out-edges, count 2, length 1; dddd: 1, 1, 1; P700: 1, 1, 2.5; K710: its 9, 4, 1.5.
    project->calcEquClassProperties(k720, log);
    EXPECT_EQ(k720->hierarchyLevel, 3);
    EXPECT_EQ(k720->totalOcc, 3 + 1 + 1 + 9);
    EXPECT_EQ(k720->totalOccInClass, 8);
    EXPECT_FLOAT_EQ(k720->meanLength, (2 * 1 + 1 * 1 + 1 * 2.5f + 4 * 1.5f) / 8);
    EXPECT_EQ(k720->capacity, 1 + 1 + 1 + 2);

    // Words only: level 0; ccc 3 and xxxxxx 3 out-edges.
    k710->content[CCC] = 3;
    project->calcEquClassProperties(k710, log);
    EXPECT_EQ(k710->hierarchyLevel, 0);
    EXPECT_EQ(k710->totalOcc, 6);
    EXPECT_EQ(k710->totalOccInClass, 4);
    EXPECT_FLOAT_EQ(k710->meanLength, 1);
    EXPECT_EQ(k710->capacity, 2);
    EXPECT_EQ(log.str(), "");
}

// Unique paths. Store: R620 = (bb ccc); Q610 = (dddd [K611: R620] eeeee);
// P600 = (a [K601: Q610 xxxxxx] ccc); S650 = (a Q610 ccc); Z640 = (a [K641: eeeee] ccc);
// K630 = {K611} (held by P629). Trails: (a Q610 ccc) twice, (a xxxxxx ccc), (a bb ccc).
class UniquePaths : public testing::Test {
protected:
    UniquePaths() : project(kWords, {{A, 610, CCC}, {A, 610, CCC}, {A, XX, CCC}, {A, BB, CCC}}) {
        tessel::Patterns& s = project->patterns;
        addPattern(s, 620, {BB, CCC});
        addPattern(s, 610, {DDDD, 0, EEEEE}, {{611, {620}}});
        addPattern(s, 600, {A, 0, CCC}, {{601, {610, XX}}});
        addPattern(s, 650, {A, 610, CCC});
        addPattern(s, 640, {A, 0, CCC}, {{641, {EEEEE}}});
        addPattern(s, 629, {A, 0, BB}, {{630, {611}}});
    }

    int uniquePaths(int id) { return project->calcUniquePaths(project->getPattern(id), log); }
    UniquePathsTracer& tracer() { return project->graph->pathTracer; }

    TestProject project;
    std::ostringstream log;
    const long h1 = pathHash({A, 610, CCC});
    const long h2 = pathHash({A, XX, CCC});
};

TEST_F(UniquePaths, DistinctHashesOfTheOccurrences) {
    ASSERT_NE(h1, h2);
    EXPECT_EQ(uniquePaths(600), 2);  // occurrences 1000, 2000 (h1) and 3000 (h2)
    EXPECT_EQ(uniquePaths(650), 1);
    EXPECT_EQ(uniquePaths(620), 1);  // (bb ccc) at 4001
    EXPECT_EQ(uniquePaths(640), 0);
    EXPECT_EQ(log.str(), "");
}

TEST_F(UniquePaths, TracedHashesAddToTheOccurrences) {
    EXPECT_EQ(uniquePaths(600), 2);
    // Q610's rewired occurrences start at the edges leaving its vertex.
    tracer().pathHashes[610] = hashes({{1001, 7}, {2001, 9}});
    const std::unordered_set<long> traced = {h1 + 7, h1 + 9, h2};
    EXPECT_EQ(uniquePaths(600), static_cast<int>(traced.size()));
    EXPECT_EQ(uniquePaths(650), 2);
    EXPECT_EQ(uniquePaths(640), 0);
    tracer().pathHashes.clear();
    EXPECT_EQ(uniquePaths(600), 2);
    EXPECT_EQ(uniquePaths(650), 1);
}

TEST_F(UniquePaths, TracerSums) {
    tracer().pathHashes[610] = hashes({{1001, 7}, {2001, 9}});
    const tessel::Pattern* q = project->getPattern(610);

    PatternAcquisition::OccurrenceMap map{{1000, 100}, {2000, 200}, {3000, 300}};
    project->patternsTracer(q, map, 1, log);
    EXPECT_EQ(map, (PatternAcquisition::OccurrenceMap{{1000, 107}, {2000, 209}, {3000, 300}}));

    // Inside Q610 its own positions count: R620 sits at position 1 of Q610, so it adds its entry
    // at s + 1 (50), not at s + 2 (1000).
    tracer().pathHashes[620] = hashes({{1001, 50}, {1002, 1000}});
    map = {{1000, 100}};
    project->patternsTracer(q, map, 1, log);
    EXPECT_EQ(map, (PatternAcquisition::OccurrenceMap{{1000, 157}}));
    EXPECT_EQ(tracer().currentPattern->first, 620);

    // An empty map starts as a copy of the pattern's own entries.
    map.clear();
    project->patternsTracer(q, map, 1, log);
    EXPECT_EQ(map, (PatternAcquisition::OccurrenceMap{{1001, 1007}, {2001, 9}}));

    // Through nested classes at the given position; words add nothing.
    map = {{1000, 0}};
    project->equClassTracer(project->getEquClass(630), map, 2, log);
    EXPECT_EQ(map, (PatternAcquisition::OccurrenceMap{{1000, 1000}}));
    map = {{1000, 0}, {2000, 0}};
    project->equClassTracer(project->getEquClass(641), map, 1, log);
    EXPECT_EQ(map, (PatternAcquisition::OccurrenceMap{{1000, 0}, {2000, 0}}));

    // A pattern without an entry changes nothing and leaves no current entry.
    project->patternsTracer(project->getPattern(640), map, 0, log);
    EXPECT_EQ(map, (PatternAcquisition::OccurrenceMap{{1000, 0}, {2000, 0}}));
    EXPECT_TRUE(tracer().currentPattern == tracer().pathHashes.end());
    EXPECT_EQ(log.str(), "");
}

// A store read from a file may nest patterns as deep as it has ids; the walks must not run out of
// stack. Chain 1: P(k) = (P(k-1) bb) above P(0) = (a bb). Chain 2: Q(k) = (a [Q(k-1) ccc]) above Q(0) = (a bb).
TEST(DeepStores, ChainsOfNestedPatternsAndClasses) {
    TestProject project(kWords, {{A, BB}});
    tessel::Patterns& s = project->patterns;
    const long levels = 100000;
    const long p0 = 1000000, q0 = 2000000;
    addPattern(s, p0, {A, BB});
    addPattern(s, q0, {A, BB});
    for (long k = 1; k < levels; ++k) {
        addPattern(s, p0 + k, {p0 + k - 1, BB});
        addPattern(s, q0 + 2 * k, {A, 0}, {{q0 + 2 * k + 1, {q0 + 2 * (k - 1), CCC}}});
    }
    for (long k = 0; k < levels; ++k) project->graph->pathTracer.pathHashes[p0 + k] = hashes({{1000, 1}});
    std::ostringstream log;
    const tessel::Pattern* p = project->getPattern(static_cast<int>(p0 + levels - 1));
    const tessel::Pattern* q = project->getPattern(static_cast<int>(q0 + 2 * (levels - 1)));

    EXPECT_EQ(project->getPatternCapacity(p, log), 1);
    EXPECT_EQ(project->getPatternCapacity(q, log), levels);
    EXPECT_DOUBLE_EQ(project->getPatternMeanLetterLength(p, log), 1 + 2 * levels);
    // Every pattern of the chain adds its traced hash at the same position.
    PatternAcquisition::OccurrenceMap map{{1000, 0}};
    project->patternsTracer(p, map, 0, log);
    EXPECT_EQ(map.at(1000), levels);
    EXPECT_EQ(project->graph->pathTracer.currentPattern->first, p0);
}
