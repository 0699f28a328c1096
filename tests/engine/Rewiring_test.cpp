// Rewiring the stored patterns into the graph: which patterns, in what order, pass after pass; and,
// on patterns learned from a corpus, that every trail still spells its sentence afterwards.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::TestProject;
using store_fixtures::addPattern;

namespace {

struct TrailEdge {
    long id;
    int source;
    int target;
};

// The edges of trail t as the edge index leads from its first id to its end.
std::vector<TrailEdge> trailEdges(const RepDataStruct& graph, long t) {
    std::vector<TrailEdge> out;
    RepDataStruct::OutEdgeIter e;
    if (!graph.eid2edgeIter(t * 1000, e)) return out;
    do out.push_back({graph.getEdgeId(e), graph.getEdgeSourceVertexId(e), graph.getEdgeTargetVertexId(e)});
    while (!graph.trailMoveForwards(e));
    return out;
}

// The vertices of trail t, the end vertex left out.
std::vector<long> trailVertices(const RepDataStruct& graph, long t) {
    std::vector<long> out;
    for (const TrailEdge& e : trailEdges(graph, t)) out.push_back(e.source);
    return out;
}

// Runs the rewiring and returns what it printed.
std::string rewire(PatternAcquisition& project) {
    std::ostringstream log;
    testing::internal::CaptureStdout();
    project.rewireExistingPatterns(log);
    return testing::internal::GetCapturedStdout();
}

std::string rewiredLine(long total, long id) {
    return "\n" + std::to_string(total) + " edges have been rewired, pattern id: " + std::to_string(id) + "\n";
}

// The path hash of a run of vertices, written out as text first: ",<id><char id % 255>" per
// vertex (no character for 0), then h = 5h + c over the bytes as signed chars, modulo 2^32.
std::uint32_t pathHash(const std::vector<long>& vertices) {
    std::string text;
    for (long v : vertices) {
        text += "," + std::to_string(v);
        if (v % 255 != 0) text += static_cast<char>(v % 255);
    }
    std::uint32_t h = 0;
    for (char c : text) h = 5u * h + static_cast<std::uint32_t>(static_cast<int>(static_cast<signed char>(c)));
    return h;
}

}  // namespace

TEST(Rewiring, PassesUntilNoOccurrenceIsLeft) {
    // x 1, a 2, b 3, y 4, z 5, w 6; the pattern 500 (a b) twice on trail 1, once on trail 2.
    TestProject project({"x", "a", "b", "y", "z", "w"}, {{1, 2, 3, 4, 2, 3, 5}, {2, 3, 6}},
                        [](tessel::Patterns& store) { addPattern(store, 500, {2, 3}); });
    tessel::Pattern* p = project->getPattern(500);
    p->isNew = true;
    p->matrixRows = {0, 3};

    // Pass 1 finds three occurrences and rewires one per trail (a progress mark each), pass 2 the
    // one left on trail 1, pass 3 none: 3 + 1 occurrences counted.
    EXPECT_EQ(rewire(*project), "number of patterns: 1\n" "..." + rewiredLine(4, 500));
    EXPECT_EQ(trailVertices(*project->graph, 1), (std::vector<long>{1, 500, 4, 500, 5}));
    EXPECT_EQ(trailVertices(*project->graph, 2), (std::vector<long>{500, 6}));
    EXPECT_FALSE(p->isNew);
    EXPECT_TRUE(p->matrixRows.empty());

    // Nothing is new any more: a second call rewires nothing and prints nothing.
    EXPECT_EQ(rewire(*project), "");
}

TEST(Rewiring, PassesEndAfterOneHundredAndOne) {
    // The pattern 500 ([a 500] b) fills its own slot: each pass turns the trail's head and the next
    // b into 500 again, one occurrence a pass, until the 101st pass; three of the 104 b's are left.
    std::vector<long> trail(105, 2);
    trail[0] = 1;
    TestProject project({"a", "b"}, {trail},
                        [](tessel::Patterns& store) { addPattern(store, 500, {0, 2}, {{501, {1, 500}}}); });
    project->getPattern(500)->isNew = true;
    EXPECT_EQ(rewire(*project), "number of patterns: 1\n" + std::string(101, '.') + rewiredLine(101, 500));
    EXPECT_EQ(trailVertices(*project->graph, 1), (std::vector<long>{500, 2, 2, 2}));
}

TEST(Rewiring, WithoutNewPatternsOnlyCapacitiesChange) {
    TestProject project({"a", "b", "c"}, {{1, 2, 3}, {1, 2}}, [](tessel::Patterns& store) {
        addPattern(store, 500, {1, 0}, {{501, {2, 3}}});
        addPattern(store, 510, {0, 3}, {{511, {1}}});
    });
    for (auto& entry : project->patterns.classes) entry.second->capacity = 99;
    project->getPattern(500)->bundle.pValue = 1;  // significant, but old patterns wait for a new one
    project->getPattern(500)->bundle.rightEnd = 5;
    project->minSignificance = 0.5;
    project->minPatternLength = 1;

    EXPECT_EQ(rewire(*project), "");
    EXPECT_EQ(trailVertices(*project->graph, 1), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(trailVertices(*project->graph, 2), (std::vector<long>{1, 2}));
    EXPECT_EQ(project->getEquClass(501)->capacity, 2);
    EXPECT_EQ(project->getEquClass(511)->capacity, 1);
}

TEST(Rewiring, SelectionAndOrderByScore) {
    // Each pattern (u v) occurs once on a trail of its own. New patterns are always taken; old ones
    // need both p-value >= 0.5 and length >= 2. Score: p-value * 0.1 + min(length, 3).
    const struct {
        long id;
        bool isNew;
        double pValue;
        int length;
        bool selected;
    } cases[] = {
        {500, true, 0.1, 0, true},     // 0.01
        {510, false, 0.9, 5, true},    // 3.09: the length is capped
        {520, false, 0.9, 1, false},   // too short
        {530, false, 0.3, 3, false},   // not significant
        {540, false, 0.5, 2, true},    // both thresholds met exactly: 2.05
    };
    std::vector<std::string> words;
    std::vector<std::vector<long>> trails;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        words.push_back("u" + std::to_string(i));
        words.push_back("v" + std::to_string(i));
        trails.push_back({static_cast<long>(2 * i + 1), static_cast<long>(2 * i + 2)});
    }
    TestProject project(words, trails, [&](tessel::Patterns& store) {
        for (std::size_t i = 0; i < std::size(cases); ++i)
            addPattern(store, cases[i].id, {static_cast<long>(2 * i + 1), static_cast<long>(2 * i + 2)});
    });
    for (const auto& c : cases) {
        tessel::Pattern* p = project->getPattern(static_cast<int>(c.id));
        p->isNew = c.isNew;
        p->bundle.pValue = c.pValue;
        p->bundle.leftEnd = 2;
        p->bundle.rightEnd = 2 + c.length;
    }
    project->minSignificance = 0.5;
    project->minPatternLength = 2;
    project->maxScoredLength = 3;

    EXPECT_EQ(rewire(*project),
              "number of patterns: 5\n.\n1 edges have been rewired, pattern id: 510\n"
              ".\n1 edges have been rewired, pattern id: 540\n"
              ".\n1 edges have been rewired, pattern id: 500\n");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].id);
        const long t = static_cast<long>(i) + 1;
        const std::vector<long> rewired{cases[i].id};
        const std::vector<long> kept{static_cast<long>(2 * i + 1), static_cast<long>(2 * i + 2)};
        EXPECT_EQ(trailVertices(*project->graph, t), cases[i].selected ? rewired : kept);
        // Selection clears the flag; the others keep theirs.
        EXPECT_FALSE(project->getPattern(static_cast<int>(cases[i].id))->isNew);
    }
}

TEST(Rewiring, ScoresEqualInSinglePrecisionKeepIdOrder) {
    // 501's score is larger in double precision, the same as 500's in single precision.
    TestProject project({"a", "b", "c", "d"}, {{1, 2}, {3, 4}}, [](tessel::Patterns& store) {
        addPattern(store, 500, {1, 2});
        addPattern(store, 501, {3, 4});
    });
    project->getPattern(500)->bundle.pValue = 0.3;
    project->getPattern(501)->bundle.pValue = 0.3 + 1e-12;
    ASSERT_EQ(static_cast<float>(0.3 * 0.1), static_cast<float>((0.3 + 1e-12) * 0.1));
    for (long id : {500, 501}) project->getPattern(static_cast<int>(id))->isNew = true;
    EXPECT_EQ(rewire(*project), "number of patterns: 2\n." + rewiredLine(1, 500) + "." + rewiredLine(1, 501));
}

TEST(Rewiring, SourceTrailsOnlyRewiresThePatternsOwnTrails) {
    // (a b) on trails 1, 2 and 3, twice on 3; the pattern was found on trails 2 and 3 only. The
    // search over those trails still numbers the occurrence on trail 1, so its numbers start at 1:
    // pass 1 must still rewire trail 2 and the first of trail 3 (3 found), pass 2 the second (1).
    TestProject project({"a", "b", "x"}, {{1, 2, 3}, {3, 1, 2}, {1, 2, 3, 1, 2}},
                        [](tessel::Patterns& store) { addPattern(store, 500, {1, 2}); });
    tessel::Pattern* p = project->getPattern(500);
    p->isNew = true;
    p->startEdgeIds = {2000, 3000};
    project->sourceTrailsOnly = true;

    EXPECT_EQ(rewire(*project), "number of patterns: 1\n..." + rewiredLine(4, 500));
    EXPECT_EQ(trailVertices(*project->graph, 1), (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(trailVertices(*project->graph, 2), (std::vector<long>{3, 500}));
    EXPECT_EQ(trailVertices(*project->graph, 3), (std::vector<long>{500, 3, 500}));
}

namespace {

// Words numbered from 1 in order of first appearance, and the sentences as trails of them.
struct Corpus {
    std::vector<std::string> words;
    std::vector<std::vector<long>> trails;
};

// Sentences of random filler words around two fixed phrases, "please open the (door | window |
// gate) now" with one open place and "thank you very much", each in most sentences, at the start
// of some (a fixed linear congruential sequence).
Corpus phraseCorpus(int sentences) {
    Corpus corpus;
    std::map<std::string, long> ids;
    const auto add = [&](std::vector<long>& trail, const std::string& word) {
        auto found = ids.find(word);
        if (found == ids.end()) {
            corpus.words.push_back(word);
            found = ids.emplace(word, static_cast<long>(corpus.words.size())).first;
        }
        trail.push_back(found->second);
    };
    std::uint32_t state = 12345;
    const auto next = [&](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    const auto fillers = [&](std::vector<long>& trail, std::uint32_t n) {
        for (std::uint32_t i = 0; i < n; ++i) add(trail, "f" + std::to_string(next(30)));
    };
    const char* places[] = {"door", "window", "gate"};
    for (int s = 0; s < sentences; ++s) {
        std::vector<long> trail;
        fillers(trail, next(3));
        if (next(10) < 6)
            for (const char* word : {"please", "open", "the", places[next(3)], "now"}) add(trail, word);
        fillers(trail, next(3));
        if (next(10) < 5)
            for (const char* word : {"thank", "you", "very", "much"}) add(trail, word);
        fillers(trail, 1 + next(2));
        corpus.trails.push_back(trail);
    }
    return corpus;
}

}  // namespace

TEST(Rewiring, LearnedPatternsKeepEveryTrailsSentence) {
    const Corpus corpus = phraseCorpus(150);
    TestProject project(corpus.words, corpus.trails);
    PatternAcquisition& pa = *project;
    RepDataStruct& graph = *pa.graph;
    engine_fixtures::setLearningParameters(pa, 4, 0.9);
    pa.maxScoredLength = 10;

    std::ostringstream log, trailLog;
    testing::internal::CaptureStdout();
    for (long t = 1; t <= 30; ++t) {
        pa.startEdgeId = t * 1000;
        pa.process(log, trailLog);
    }
    testing::internal::GetCapturedStdout();
    ASSERT_GE(pa.patterns.byId.size(), 3u) << "too few patterns to rewire";
    for (const auto& entry : pa.patterns.byId)
        for (long element : entry.second->sequence)
            ASSERT_FALSE(pa.getPattern(static_cast<int>(element))) << "the check below expands one level only";

    const long trails = static_cast<long>(corpus.trails.size());
    std::vector<std::vector<long>> before;
    for (long t = 1; t <= trails; ++t) before.push_back(trailVertices(graph, t));
    ASSERT_EQ(before, corpus.trails);

    const std::string console = rewire(pa);

    // Every trail spells its sentence: a pattern vertex stands for as many words as its sequence
    // has elements, words that lie in the pattern's vertex sets and whose path hash the pattern
    // keeps under the id of the edge that leaves the pattern vertex.
    long patternVertices = 0;
    std::set<long> trailEdgeIds;
    for (long t = 1; t <= trails; ++t) {
        SCOPED_TRACE("trail " + std::to_string(t));
        const std::vector<long>& words = before[static_cast<std::size_t>(t - 1)];
        const std::vector<TrailEdge> edges = trailEdges(graph, t);
        ASSERT_FALSE(edges.empty());
        std::size_t at = 0;
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const TrailEdge& e = edges[k];
            ASSERT_EQ(e.id, t * 1000 + static_cast<long>(k)) << "edge ids run on without gaps";
            trailEdgeIds.insert(e.id);
            const tessel::Pattern* p = pa.getPattern(e.source);
            if (!p) {
                ASSERT_LT(at, words.size());
                ASSERT_EQ(e.source, words[at]) << "position " << at;
                ++at;
                continue;
            }
            ++patternVertices;
            const std::size_t length = p->sequence.size();
            ASSERT_LE(at + length, words.size());
            const std::vector<long> spelled(words.begin() + static_cast<long>(at),
                                            words.begin() + static_cast<long>(at + length));
            std::vector<std::set<long>> path;
            pa.getPath(p, path);
            for (std::size_t i = 0; i < length; ++i) EXPECT_TRUE(path[i].count(spelled[i])) << "element " << i;
            const auto hashes = graph.pathTracer.pathHashes.find(p->id);
            ASSERT_NE(hashes, graph.pathTracer.pathHashes.end());
            const auto hash = hashes->second->find(e.id);
            ASSERT_NE(hash, hashes->second->end()) << "pattern " << p->id << " at edge " << e.id;
            EXPECT_EQ(static_cast<std::uint32_t>(hash->second), pathHash(spelled));
            at += length;
        }
        EXPECT_EQ(at, words.size());
        EXPECT_EQ(edges.back().target, 0);
    }
    EXPECT_GT(patternVertices, 0);
    int rewiredPatterns = 0;
    for (std::size_t at = 0; (at = console.find(" edges have been rewired, pattern id: ", at)) != std::string::npos; ++at)
        ++rewiredPatterns;
    EXPECT_GE(rewiredPatterns, 2) << console;

    // No occurrence is left, and the graph holds no trail edge besides those walked above, each
    // indexed under its own id (loops carry 0, membership edges nothing above 0).
    for (const auto& entry : pa.patterns.byId) {
        std::vector<std::set<long>> path;
        pa.getPath(entry.second, path);
        std::vector<long> found;
        std::set<int> indices;
        EXPECT_FALSE(graph.findPattern(path, found, indices, log)) << "pattern " << entry.first;
    }
    std::multiset<long> graphIds;
    for (auto [v, vEnd] = boost::vertices(graph.graph); v != vEnd; ++v)
        for (auto [e, eEnd] = boost::out_edges(*v, graph.graph); e != eEnd; ++e) {
            const long id = graph.getEdgeId(e);
            if (id <= 0) continue;
            graphIds.insert(id);
            const RepDataStruct::OutEdgeIter* indexed = graph.edgeIndex.find(id);
            ASSERT_NE(indexed, nullptr) << id;
            EXPECT_TRUE(**indexed == *e) << "index of " << id << " names another edge";
        }
    EXPECT_EQ(graphIds, std::multiset<long>(trailEdgeIds.begin(), trailEdgeIds.end()));
    long indexedTrailEdges = 0;
    graph.edgeIndex.forEach([&](long id, const RepDataStruct::OutEdgeIter&) { indexedTrailEdges += id > 0; });
    EXPECT_EQ(indexedTrailEdges, static_cast<long>(trailEdgeIds.size()));
}
