// Motif analysis: the flow of each class of a candidate over the whole graph decides whether the
// class stays (and gains its counts), shrinks to the members seen, gives way to its one word, or
// the candidate goes; and what reaches the log at each verbosity.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::TestProject;

namespace {

using Pattern = tessel::Pattern;
using EquivalenceClass = tessel::EquivalenceClass;

// Words b 1, c 2, w 3, v 4, d 5, e 6; sentences b c d (twice), b w d, b v e. Between b and d stand
// c twice and w once, never v.
const std::vector<std::string> kWords = {"b", "c", "w", "v", "d", "e"};
const std::vector<std::vector<long>> kSentences = {{1, 2, 5}, {1, 2, 5}, {1, 3, 5}, {1, 4, 6}};

// b _ d with a class of the given words in the slot (count 1 each, measures computed).
Pattern* slotPattern(PatternAcquisition& pa, const std::vector<long>& words, float flow) {
    auto* p = new Pattern(0, 0, {1, 0, 5});
    p->flow = flow;
    auto* c = new EquivalenceClass();
    c->slotKey = p->slotRefs.at(0).first;
    c->sequenceLoc = 1;
    for (long w : words) c->content.emplace(w, 1);
    std::ostringstream log;
    pa.calcEquClassProperties(c, log);
    p->equClasses.push_back(c);
    return p;
}

}  // namespace

TEST(MotifAnalysis, ClassFlowDecidesTheSlot) {
    struct Case {
        const char* name;
        std::vector<long> words;  // empty: b c d without a slot
        double coverage, flowThreshold;
        float patternFlow;
        bool zeroCapacity;
        bool kept;
        std::vector<long> sequence;
        std::map<long, int> content;  // of the slot's class afterwards; empty: no class
        int validations;
    };
    const Case cases[] = {
        // c and w both seen (2 and 1 times), capacity 2: flow 1; the counts are added twice.
        {"every member seen", {2, 3}, 0.65, 0, 1, false, true, {1, 0, 5}, {{2, 5}, {3, 3}}, 1},
        // v never seen: flow 2/3, at least the coverage; a new class of what was seen.
        {"part of the class seen", {2, 3, 4}, 0.65, 0, 1, false, true, {1, 0, 5}, {{2, 2}, {3, 1}}, 0},
        {"below the coverage", {2, 3, 4}, 0.7, 0, 1, false, false, {}, {}, 0},
        // Only c seen of c and v: flow 1/2; the slot becomes c.
        {"one word fills the slot", {2, 4}, 0.5, 0, 1, false, true, {1, 2, 5}, {}, 0},
        {"over-general pattern", {2, 3}, 0.65, 0.5, 0.25f, false, false, {}, {}, 0},
        {"flow at the threshold", {2, 3}, 0.65, 0.5, 0.5f, false, true, {1, 0, 5}, {{2, 5}, {3, 3}}, 1},
        {"a class of no capacity has no flow", {2, 3}, 0.65, 0, 1, true, false, {}, {}, 0},
        {"no class", {}, 0.65, 0, 0, false, true, {1, 2, 5}, {}, 0},
    };
    TestProject project(kWords, kSentences);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PatternAcquisition& pa = *project;
        pa.coverage = k.coverage;
        pa.flowThreshold = k.flowThreshold;
        pa.verbosity = 0;
        std::unique_ptr<Pattern> p(k.words.empty() ? new Pattern(0, 0, {1, 2, 5}) : slotPattern(pa, k.words, k.patternFlow));
        p->id = 42;
        p->flow = k.patternFlow;
        long slotKey = 0;
        if (!p->equClasses.empty()) {
            slotKey = p->equClasses[0]->slotKey;
            if (k.zeroCapacity) p->equClasses[0]->capacity = 0;
        }

        tessel::Patterns local;
        std::ostringstream log;
        EXPECT_EQ(pa.analysisPattern(&local, p.get(), log), k.kept);
        EXPECT_EQ(log.str().find("REJECT PATTERN FOR OVERGENRALIZATION") != std::string::npos,
                  k.patternFlow < k.flowThreshold);
        if (!k.kept) continue;
        EXPECT_EQ(p->sequence, k.sequence);
        ASSERT_EQ(p->equClasses.size(), k.content.empty() ? 0u : 1u);
        ASSERT_EQ(p->slotRefs.size(), p->equClasses.size());
        if (k.content.empty()) continue;
        const EquivalenceClass* c = p->equClasses[0];
        EXPECT_EQ(c->content, k.content);
        EXPECT_EQ(c->validations, k.validations);
        EXPECT_EQ(p->slotRefs[0], (Pattern::SlotRef{slotKey, 1u}));
        EXPECT_EQ(c->slotKey, slotKey);
        EXPECT_EQ(c->sequenceLoc, 1);
        EXPECT_EQ(c->capacity, static_cast<int>(k.content.size()));
        if (k.validations == 0) {  // the new class
            EXPECT_EQ(c->id, 0);
            EXPECT_EQ(c->patternId, 42);
        }
    }
}

// A class element used in part becomes a slot of its own, placed before the slots behind it, and
// the project's class keeps the counts added to it. Sentences b c d c e, b w d w e, b c d w e;
// the project class 100 = {c, w, v} (capacity 3) at position 1, a slot class {c, w} at 3.
TEST(MotifAnalysis, ClassElementNarrowedToANewSlot) {
    auto fill = [](tessel::Patterns& store) { store_fixtures::addPattern(store, 100 - 1, {1, 0, 5}, {{100, {2, 3, 4}}}); };
    TestProject project(kWords, {{1, 2, 5, 2, 6}, {1, 3, 5, 3, 6}, {1, 2, 5, 3, 6}}, fill);
    PatternAcquisition& pa = *project;
    EquivalenceClass* known = pa.getEquClass(100);
    ASSERT_NE(known, nullptr);
    known->capacity = 3;
    pa.coverage = 0.65;
    pa.flowThreshold = 0;
    pa.verbosity = 0;

    Pattern p(0, 0, {1, 100, 5, 0, 6});
    ASSERT_EQ(p.slotRefs.size(), 1u);
    const long slotKey = p.slotRefs[0].first;
    auto* slotClass = new EquivalenceClass();
    slotClass->slotKey = slotKey;
    slotClass->sequenceLoc = 3;
    slotClass->content = {{2, 1}, {3, 1}};
    std::ostringstream log;
    pa.calcEquClassProperties(slotClass, log);
    p.equClasses.push_back(slotClass);
    p.flow = 1;

    tessel::Patterns local;
    EXPECT_TRUE(pa.analysisPattern(&local, &p, log));
    EXPECT_EQ(p.sequence, (std::vector<long>{1, 0, 5, 0, 6}));
    ASSERT_EQ(p.slotRefs.size(), 2u);
    ASSERT_EQ(p.equClasses.size(), 2u);
    EXPECT_EQ(p.slotRefs[0], (Pattern::SlotRef{known->slotKey, 1u}));
    EXPECT_EQ(p.slotRefs[1], (Pattern::SlotRef{slotKey, 3u}));
    // Position 1: c twice, w once of {c, w, v}.
    EXPECT_EQ(p.equClasses[0]->content, (std::map<long, int>{{2, 2}, {3, 1}}));
    EXPECT_EQ(p.equClasses[0]->validations, 0);
    // Position 3: c once, w twice, all of {c, w}: valid, the counts added twice.
    EXPECT_EQ(p.equClasses[1], slotClass);
    EXPECT_EQ(slotClass->content, (std::map<long, int>{{2, 3}, {3, 5}}));
    EXPECT_EQ(slotClass->validations, 1);
    EXPECT_EQ(known->content, (std::map<long, int>{{2, 3}, {3, 2}, {4, 1}}));
    EXPECT_EQ(known->validations, 0);
}

// A member pattern stays only while its slot count over its capacity is above flowThreshold.
// Sentences b c d twice and b P607 d; the slot class {c, P607} has capacity 3 and P607 capacity 2,
// so P607's ratio is 1/2. P607 has one traced occurrence, which adds a unique path when it stays.
TEST(MotifAnalysis, MemberPatternAtTheFlowThresholdIsDropped) {
    auto fill = [](tessel::Patterns& store) { store_fixtures::addPattern(store, 607, {2, 5}); };
    TestProject project(kWords, {{1, 2, 5}, {1, 2, 5}, {1, 607, 5}}, fill);
    PatternAcquisition& pa = *project;
    pa.getPattern(607)->capacity = 2;
    pa.graph->pathTracer.pathHashes[607] = std::make_unique<UniquePathsTracer::PathHashes>(
        UniquePathsTracer::PathHashes{{3000, 12345}});
    pa.verbosity = 2;

    struct Case {
        double flowThreshold;
        bool kept;
    };
    for (const Case k : {Case{0.5, false}, Case{0.25, true}}) {
        SCOPED_TRACE(k.flowThreshold);
        pa.flowThreshold = k.flowThreshold;
        std::unique_ptr<Pattern> p(slotPattern(pa, {2, 607}, 1));
        p->equClasses[0]->capacity = 3;
        PatternAcquisition::SlotCounts counts;
        std::ostringstream log;
        const double flow = pa.calcEquClassFlow(p->equClasses[0], p.get(), 1, counts, log);
        if (k.kept) {
            EXPECT_EQ(counts, (PatternAcquisition::SlotCounts{{2, 2}, {607, 1}}));
            EXPECT_DOUBLE_EQ(flow, 2.0 / 3);  // the word c and the traced path
            EXPECT_EQ(log.str().find("ERASE"), std::string::npos);
        } else {
            EXPECT_EQ(counts, (PatternAcquisition::SlotCounts{{2, 2}}));
            EXPECT_DOUBLE_EQ(flow, 1.0 / 3);
            EXPECT_NE(log.str().find("607 , 1 : \nERASE PATTERN MEMBER - FLOW TOO LOW: 0.5\n"), std::string::npos)
                << log.str();
        }
        // Whatever stays or goes, the class's own content has gained the counts.
        EXPECT_EQ(p->equClasses[0]->content, (std::map<long, int>{{2, 3}, {607, 2}}));
    }
}

// Three candidates: one valid, one below the coverage, one over-general. The log at each
// verbosity, whole: at 0 only the two fixed lines; from 2 on the flow lines; at 1 also the
// per-position lines.
TEST(MotifAnalysis, LogByVerbosity) {
    const std::string flowLines = "2 , 2 : c\n3 , 1 : w\nEQU CLASS 0 UNIQUE_PATHS = 2 : 2 CAPACITY = ";
    const std::string valid = "FLOW OF EQU CLASS 0 = 1\nP VALID PATTERN: 0\n";
    const std::string erase = "=> NON VALID PATTERN, ERASE IT\n";
    const std::string reject = "REJECT PATTERN FOR OVERGENRALIZATION\n";
    const std::string head = "analysisPattern: (b,E0,d)\n";
    struct Case {
        int verbosity;
        std::string log;
    };
    const Case cases[] = {
        {0, erase + reject + erase},
        {2, flowLines + "2\n" + flowLines + "3\n" + erase + flowLines + "2\n" + reject + erase},
        {1, head + flowLines + "2\n" + valid + head + flowLines + "3\n" + erase + head + flowLines + "2\n" + valid +
                reject + erase},
    };
    TestProject project(kWords, kSentences);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.verbosity);
        PatternAcquisition& pa = *project;
        pa.coverage = 0.7;
        pa.flowThreshold = 0.5;
        pa.verbosity = k.verbosity;
        tessel::Patterns local;
        Pattern* validPattern = slotPattern(pa, {2, 3}, 1);
        local.byId.emplace(0, validPattern);
        local.byId.emplace(0, slotPattern(pa, {2, 3, 4}, 1));   // flow 2/3 < 0.7
        local.byId.emplace(0, slotPattern(pa, {2, 3}, 0.25f));  // flow 0.25 < 0.5
        std::ostringstream log;
        pa.motifsAnalysis(&local, log);
        EXPECT_EQ(log.str(), k.log);
        ASSERT_EQ(local.byId.size(), 1u);
        EXPECT_EQ(local.byId.begin()->second, validPattern);
    }
}
