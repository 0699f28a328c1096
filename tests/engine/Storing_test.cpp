// From candidates to stored patterns: the classes of the candidates' slots, ranking and acceptance
// (known signatures, Single rewiring, MEX measures), ids, the member index with nested classes,
// and the move into the project's store.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using engine_fixtures::TestProject;

namespace {

using Pattern = tessel::Pattern;
using EquivalenceClass = tessel::EquivalenceClass;

// Words b 1, c 2, d 3, e 4, x 5: every id above 5 is new.
const std::vector<std::string> kWords = {"b", "c", "d", "e", "x"};

// A candidate as motif extraction leaves it: its significance, the ends of its segment and, for
// a sequence with one slot, a class of the given words.
Pattern* addCandidate(PatternAcquisition& pa, tessel::Patterns& local, const std::vector<long>& sequence,
                      double significance, int leftEnd, int rightEnd, const std::vector<long>& slotWords = {}) {
    auto* p = new Pattern(0, 0, sequence);
    p->significance = static_cast<float>(significance);
    p->bundle.pValue = significance;
    p->bundle.leftEnd = leftEnd;
    p->bundle.rightEnd = rightEnd;
    if (!slotWords.empty()) {
        auto* c = new EquivalenceClass();
        c->slotKey = p->slotRefs.at(0).first;
        c->sequenceLoc = static_cast<int>(p->slotRefs.at(0).second);
        for (long w : slotWords) c->content.emplace(w, 1);
        std::ostringstream log;
        pa.calcEquClassProperties(c, log);
        p->equClasses.push_back(c);
    }
    local.byId.emplace(0, p);
    return p;
}

// storePatterns also prints each moved pattern; that stays off the test's output.
bool store(PatternAcquisition& pa, tessel::Patterns& local, std::ostream& log) {
    testing::internal::CaptureStdout();
    const bool stored = pa.storePatterns(&local, &pa.patterns, log);
    testing::internal::GetCapturedStdout();
    return stored;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::vector<std::pair<long, long>> entries(const std::multimap<long, long>& index) {
    std::vector<std::pair<long, long>> out(index.begin(), index.end());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// Ranked: at least minSignificance and at least minPatternLength long (both bounds included).
// Accepted in rank order unless the signature is known, to the project or to a candidate accepted
// just before; an ignored candidate takes no id. Ranked candidates that were not accepted stay in
// the local store; the others that were never ranked are freed with it.
TEST(Storing, RankingAcceptanceAndKnownSignatures) {
    TestProject project(kWords, {{1, 2, 3, 4}, {2, 3, 5}});
    PatternAcquisition& pa = *project;
    pa.minSignificance = 0.9;
    pa.minPatternLength = 2;
    pa.windowLength = 4;
    pa.rewiringMode = 0;
    ASSERT_EQ(pa.graph->uniqueId, 5);
    const long elementsBefore = pa.totalElements;

    tessel::Patterns local;
    Pattern* lower = addCandidate(pa, local, {1, 2, 3}, 0.95, 0, 2);
    Pattern* higher = addCandidate(pa, local, {1, 2, 3}, 0.97, 0, 2);
    Pattern* atTheBounds = addCandidate(pa, local, {2, 3, 4}, 0.9, 1, 3);
    addCandidate(pa, local, {1, 2}, 0.99, 0, 1);      // one position short
    addCandidate(pa, local, {3, 4, 5}, 0.89, 0, 2);   // not significant enough
    std::ostringstream log;
    pa.indexEquClasses(&local, log);

    const std::vector<std::string> logLines = lines(log.str());
    ASSERT_GE(logLines.size(), 7u) << log.str();
    EXPECT_EQ(std::vector<std::string>(logLines.begin(), logLines.begin() + 4),
              (std::vector<std::string>{"List of patterns: ", "0.97\t(b,c,d)", "0.95\t(b,c,d)", "0.9\t(c,d,e)"}));
    EXPECT_EQ(logLines[4].rfind("NEW\tP6\t(b,c,d)", 0), 0u) << logLines[4];
    EXPECT_EQ(logLines[5], "Pattern already exists - ignore");
    EXPECT_EQ(logLines[6].rfind("NEW\tP7\t(c,d,e)", 0), 0u) << logLines[6];
    EXPECT_EQ(higher->id, 6);
    EXPECT_EQ(lower->id, 0);
    EXPECT_EQ(atTheBounds->id, 7);
    EXPECT_EQ(pa.graph->uniqueId, 7);
    EXPECT_EQ(lower->signature, higher->signature);
    // Words only: one path each, nothing to generalise.
    EXPECT_EQ(higher->capacity, 1);
    EXPECT_EQ(higher->uniquePaths, 1);
    EXPECT_FLOAT_EQ(higher->flow, 1.0f);

    EXPECT_TRUE(store(pa, local, log));
    ASSERT_EQ(pa.patterns.byId.size(), 2u);
    EXPECT_EQ(pa.getPattern(6), higher);
    EXPECT_EQ(pa.getPattern(7), atTheBounds);
    EXPECT_EQ(pa.totalElements, elementsBefore + 6);
    ASSERT_EQ(local.byId.size(), 1u);
    EXPECT_EQ(local.byId.begin()->second, lower);
    EXPECT_EQ(local.ranked.size(), 1u);

    // A later call meets the stored signature: ignored, no id taken, nothing moved.
    tessel::Patterns later;
    Pattern* again = addCandidate(pa, later, {1, 2, 3}, 0.99, 0, 2);
    std::ostringstream laterLog;
    pa.indexEquClasses(&later, laterLog);
    EXPECT_EQ(count(laterLog.str(), "Pattern already exists - ignore\n"), 1);
    EXPECT_EQ(count(laterLog.str(), "NEW\t"), 0);
    EXPECT_EQ(again->id, 0);
    EXPECT_EQ(pa.graph->uniqueId, 7);
    EXPECT_FALSE(store(pa, later, laterLog));
    EXPECT_EQ(pa.patterns.byId.size(), 2u);
    EXPECT_EQ(pa.totalElements, elementsBefore + 6);
}

// Three acceptable candidates with one class each. Sentences b c d e, b x d, c x e.
//   B = c [d x] e, 0.97: capacity 2, paths c d e and c x e, score 0.97 + ln 2 / 120
//   A = b [c x e] d, 0.95: capacity 3, paths b c d and b x d, score 0.95 + ln 3 / 120
//   C = b [c] d e, 0.93: capacity 1, one path, score 0.93
// Ranked B, A, C; each pattern takes its id, then its class the next one. Single rewiring stops
// after the first; MEX mode gives every accepted pattern capacity, unique paths and flow 1.
TEST(Storing, SingleRewiringAndMexMeasures) {
    struct Stored {
        std::vector<long> sequence;
        long id, classId;
        int capacity, uniquePaths;
        float flow;
    };
    struct Case {
        const char* name;
        int rewiringMode, windowLength;
        std::vector<Stored> stored;
        std::size_t leftInLocal;
    };
    const Stored b{{2, 0, 4}, 6, 7, 2, 2, 1.0f};
    const Stored a{{1, 0, 3}, 8, 9, 3, 2, 2.0f / 3};
    const Stored c{{1, 0, 3, 4}, 10, 11, 1, 1, 1.0f};
    const Case cases[] = {
        {"all", 0, 4, {b, a, c}, 0},
        {"Single", 1, 4, {b}, 2},
        {"MEX", 0, 1000, {{b.sequence, 6, 7, 1, 1, 1.0f}, {a.sequence, 8, 9, 1, 1, 1.0f}, {c.sequence, 10, 11, 1, 1, 1.0f}}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestProject project(kWords, {{1, 2, 3, 4}, {1, 5, 3}, {2, 5, 4}});
        PatternAcquisition& pa = *project;
        pa.minSignificance = 0.9;
        pa.minPatternLength = 2;
        pa.windowLength = k.windowLength;
        pa.rewiringMode = k.rewiringMode;
        const long elementsBefore = pa.totalElements;

        tessel::Patterns local;
        addCandidate(pa, local, {1, 0, 3}, 0.95, 0, 2, {2, 5, 4});
        addCandidate(pa, local, {2, 0, 4}, 0.97, 0, 2, {3, 5});
        addCandidate(pa, local, {1, 0, 3, 4}, 0.93, 0, 3, {2});
        std::ostringstream log;
        pa.indexEquClasses(&local, log);
        EXPECT_EQ(count(log.str(), "NEW\t"), static_cast<int>(k.stored.size()));
        EXPECT_TRUE(store(pa, local, log));

        ASSERT_EQ(pa.patterns.byId.size(), k.stored.size());
        std::vector<std::pair<long, long>> index;
        long elements = 0;
        for (const Stored& s : k.stored) {
            SCOPED_TRACE(s.id);
            const Pattern* p = pa.getPattern(static_cast<int>(s.id));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->sequence, s.sequence);
            EXPECT_EQ(p->capacity, s.capacity);
            EXPECT_EQ(p->uniquePaths, s.uniquePaths);
            EXPECT_FLOAT_EQ(p->flow, s.flow);
            ASSERT_EQ(p->equClasses.size(), 1u);
            const EquivalenceClass* cls = p->equClasses[0];
            EXPECT_EQ(cls->id, s.classId);
            EXPECT_EQ(cls->patternId, s.id);
            EXPECT_EQ(pa.getEquClass(s.classId), cls);
            for (const auto& member : cls->content) index.emplace_back(member.first, s.classId);
            elements += static_cast<long>(cls->content.size() + p->sequence.size());
        }
        EXPECT_EQ(pa.patterns.classes.size(), k.stored.size());
        std::sort(index.begin(), index.end());
        EXPECT_EQ(entries(pa.patterns.memberIndex), index);
        EXPECT_EQ(pa.totalElements, elementsBefore + elements);
        EXPECT_EQ(local.byId.size(), k.leftInLocal);
        for (const auto& entry : local.byId) EXPECT_EQ(entry.second->id, 0);
    }
}

// A class's members are indexed under the class's id; a member that is a known class is opened
// up (its members under the same id, not itself), duplicates stay, and a class met again inside
// itself ends the walk. Project classes: 61 = {c, 62}, 62 = {d} or {d, 61}, 64 = {c}.
TEST(Storing, IndexingOpensUpNestedClasses) {
    struct Case {
        const char* name;
        std::vector<long> class62;
        std::vector<long> members;
        std::vector<std::pair<long, long>> expected;
    };
    const Case cases[] = {
        {"words", {3}, {1, 5}, {{1, 700}, {5, 700}}},
        {"two levels down", {3}, {1, 61}, {{1, 700}, {2, 700}, {3, 700}}},
        {"a word twice", {3}, {2, 64}, {{2, 700}, {2, 700}}},
        {"a cycle", {3, 61}, {1, 61}, {{1, 700}, {2, 700}, {3, 700}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto fill = [&](tessel::Patterns& store) {
            store_fixtures::addPattern(store, 60, {1, 0, 3}, {{61, {2, 62}}});
            store_fixtures::addPattern(store, 63, {1, 0, 4}, {{62, k.class62}});
            store_fixtures::addPattern(store, 65, {2, 0, 4}, {{64, {2}}});
        };
        TestProject project(kWords, {{1, 2, 3, 4}}, fill);
        EquivalenceClass c;
        for (long m : k.members) c.content.emplace(m, 1);
        tessel::Patterns local;
        std::ostringstream log;
        project->indexClass(&local, &c, 700, log);
        EXPECT_EQ(entries(local.memberIndex), k.expected);
    }
}

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
// A slot's class holds what the supporting rows carry in the slot's column of the raw matrix,
// each once; a row index at or past the row count names no row.
TEST(Storing, ClassesOfTheSlotsFromTheSupportingRows) {
    TestProject project(kWords, {{1, 2, 3, 4}});
    PatternAcquisition::Matrix generalized(3, 3, 0L), full(3, 3, 0L);
    const long rows[3][3] = {{1, 2, 3}, {1, 5, 3}, {1, 2, 3}};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) full[r][col] = generalized[r][col] = rows[r][col];
    generalized[1][1] = 99;  // a generalised column does not decide the members

    PatternAcquisition::Candidates candidates;
    Pattern p(0, 0, {4, 1, 0, 3, 4});  // the window b _ d sits at positions 1..3
    p.window = {1, 4};
    p.matrixRows = {0, 1, 2, 3};
    p.generalizedMatrix = &generalized;
    p.fullMatrix = &full;
    candidates.emplace(0, &p);
    std::ostringstream log;
    tessel::Patterns local;
    project->extractEquClasses(&local, candidates, log);

    EXPECT_EQ(log.str(), "OUT OF RANGE ERROR: PATTERN 0\n");
    ASSERT_EQ(p.equClasses.size(), 1u);
    const EquivalenceClass* c = p.equClasses[0];
    EXPECT_EQ(c->content, (std::map<long, int>{{2, 1}, {5, 1}}));
    EXPECT_EQ(c->id, 0);
    EXPECT_EQ(c->patternId, 0);
    EXPECT_EQ(c->slotKey, p.slotRefs[0].first);
    EXPECT_EQ(c->sequenceLoc, 2);
    EXPECT_EQ(c->capacity, 2);
    EXPECT_EQ(c->totalOccInClass, 2);
}
#pragma GCC diagnostic pop

// With a final share, a candidate whose last element ends too few sentences is passed over (no id
// taken) and the next one is stored; a class at the end counts its members alike. Sentences
// b c d e, c d x and x b: d ends none, e every sentence it stands in, x one of two.
TEST(Storing, CandidatesThatEndNoSentenceArePassedOver) {
    struct Case {
        const char* name;
        double finalShare;
        std::vector<int> stored;  // which of the two candidates took an id
    };
    const Case cases[] = {
        {"off: both", 0, {1, 2}},
        {"b c d ends no sentence", 0.5, {2}},
        {"d {e | x} ends 0.71 of its sentences", 0.8, {}},
    };
    for (const Case& c : cases) {
        TestProject project(kWords, {{1, 2, 3, 4}, {2, 3, 5}, {5, 1}});
        PatternAcquisition& pa = *project;
        pa.minSignificance = 0.9;
        pa.rewiringMode = 0;
        pa.finalShare = c.finalShare;
        tessel::Patterns local;
        Pattern* first = addCandidate(pa, local, {1, 2, 3}, 0.99, 0, 2);
        Pattern* second = addCandidate(pa, local, {3, 0}, 0.95, 0, 1, {4, 5});
        std::ostringstream log;
        pa.indexEquClasses(&local, log);
        std::vector<int> stored;
        if (first->id != 0) stored.push_back(1);
        if (second->id != 0) stored.push_back(2);
        EXPECT_EQ(stored, c.stored) << c.name;
        EXPECT_EQ(count(log.str(), "Pattern ends where no sentence ends - ignore\n"),
                  2 - static_cast<int>(c.stored.size()))
            << c.name;
    }
}
