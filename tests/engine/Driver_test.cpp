// The learning driver: which windows a search path is cut into, the bounds on their number and
// span, MEX mode, search paths that do not start a trail, and whole process calls on a graph
// small enough to follow by hand through every step.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::TestProject;

namespace {

void setParameters(PatternAcquisition& pa, int windowLength) {
    engine_fixtures::setLearningParameters(pa, windowLength, 0.99);
}

struct Outcome {
    bool stored = false;
    std::string log, trailLog, console;
};

Outcome process(PatternAcquisition& pa, long startEdgeId) {
    pa.startEdgeId = startEdgeId;
    Outcome run;
    std::ostringstream log, trailLog;
    testing::internal::CaptureStdout();
    run.stored = pa.process(log, trailLog);
    run.console = testing::internal::GetCapturedStdout();
    run.log = log.str();
    run.trailLog = trailLog.str();
    return run;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The position of the slot ("E0") in a generalised search path written as words.
int slotPosition(const std::string& path) {
    std::istringstream in(path);
    std::string word;
    for (int k = 0; in >> word; ++k)
        if (word == "E0") return k;
    return -1;
}

}  // namespace

// Windows of three vertices along a b c d e (f g). For each window start s the sentence from the
// window's first word over another word to its last word (a x c, b y d, c z e, d u f, e v g)
// turns the window into a candidate with its slot at s + 1, so the slots logged tell which
// windows ran. A window whose end would pass the end of the trail does not run; with a bound of
// N iterations N + 1 windows run.
TEST(Driver, WindowsAlongTheSearchPath) {
    const std::vector<std::string> words = {"a", "b", "c", "d", "e", "f", "g", "x", "y", "z", "u", "v"};
    const std::vector<std::vector<long>> others = {{1, 8, 3}, {2, 9, 4}, {3, 10, 5}, {4, 11, 6}, {5, 12, 7}};
    struct Case {
        const char* name;
        std::vector<long> searchPath;
        int maxIterations;
        std::vector<int> slots;
        bool bounded;
    };
    const Case cases[] = {
        {"five edges", {1, 2, 3, 4, 5}, 0, {1, 2, 3}, false},
        {"seven edges", {1, 2, 3, 4, 5, 6, 7}, 0, {1, 2, 3, 4, 5}, false},
        {"at most 1 iteration", {1, 2, 3, 4, 5, 6, 7}, 1, {1, 2}, true},
        {"at most 2 iterations", {1, 2, 3, 4, 5, 6, 7}, 2, {1, 2, 3}, true},
        {"a bound the trail does not reach", {1, 2, 3, 4, 5, 6, 7}, 4, {1, 2, 3, 4, 5}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::vector<long>> trails = {k.searchPath};
        trails.insert(trails.end(), others.begin(), others.end());
        TestProject project(words, trails);
        setParameters(*project, 3);
        project->verbosity = 2;
        project->maxIterationsPerPath = k.maxIterations;
        const Outcome run = process(*project, 1000);

        std::vector<int> slots;
        for (const std::string& path : linesStartingWith(run.log, "Generalized search-path: "))
            slots.push_back(slotPosition(path));
        EXPECT_EQ(slots, k.slots);
        EXPECT_EQ(linesStartingWith(run.log, "Full serach-path: ").size(), k.slots.size());
        EXPECT_EQ(count(run.console, "Reached max iterations per path\n"), k.bounded ? 1 : 0);
        EXPECT_EQ(count(run.trailLog, "TRAIL: "), 1);
    }
}

// One trail of 302 words: a window of 301 words (distance 300) runs at the first two edges; one of
// 302 words is counted and its trail printed, but its distance 301 ends the search path before
// anything is gathered; MEX mode takes the whole trail at once, whatever its length.
TEST(Driver, DistanceLimitAndMexWindow) {
    std::vector<long> trail;
    for (int k = 0; k < 302; ++k) trail.push_back(k % 10 + 1);
    const std::vector<std::string> words = {"w0", "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9"};
    struct Case {
        int windowLength;
        std::size_t gathered;
        bool mex;
    };
    for (const Case k : {Case{301, 2, false}, Case{302, 0, false}, Case{1000, 1, true}}) {
        SCOPED_TRACE(k.windowLength);
        TestProject project(words, {trail});
        setParameters(*project, k.windowLength);
        project->verbosity = 2;
        const Outcome run = process(*project, 1000);
        EXPECT_FALSE(run.stored);
        EXPECT_EQ(linesStartingWith(run.log, "Full serach-path: ").size(), k.gathered);
        EXPECT_EQ(run.trailLog.rfind("\nTRAIL: ", 0), 0u);
        EXPECT_EQ(count(run.console, "MEX mode is on\n"), k.mex ? 1 : 0);
        EXPECT_TRUE(project->patterns.byId.empty());
    }
}

// A search path must start at the first edge of a trail: an id without an edge is reported and
// nothing is walked; an edge inside a trail walks the windows, but no gathered segment is the
// search path's own, so each window reports it and nothing is learned.
TEST(Driver, SearchPathThatDoesNotStartATrail) {
    TestProject project({"a", "b", "c", "d", "e", "y", "z"}, {{1, 2, 3, 4, 5}, {2, 6, 4}, {3, 7, 5}});
    setParameters(*project, 3);

    const Outcome missing = process(*project, 5000);
    EXPECT_FALSE(missing.stored);
    EXPECT_NE(missing.log.find("**ERROR: NO EDGE WITH ID 5000\n"), std::string::npos);
    EXPECT_TRUE(missing.trailLog.empty());

    const Outcome inside = process(*project, 1001);
    EXPECT_FALSE(inside.stored);
    EXPECT_EQ(linesStartingWith(inside.log, "**ERROR: CANNOT FIND CURRENT PATH RETURN "),
              (std::vector<std::string>{"1001 : 1001 ; 2000 ; ", "1001 : 1002 ; 3000 ; "}));
    EXPECT_TRUE(project->patterns.byId.empty());
}

// Whole process calls on one search path, a b c d e, among four sentences x b c d y and three
// x b w d y (words b 1, c 2, d 3, w 4, x 5, y 6, a 7, e 8; ids from 9 on are new).
//
// Windows of three: only b c d meets other sentences (b c d four times, b w d three times), giving
// two candidates, a b c d e and a b [c w] d e. Both cut to the motif between b and d: the eight
// (five) passages through b [c w] d (b c d) all go on from b and to d, while the one passage from a
// and the one to e mark the drops. Significance 1 - P(X <= 1 | 8, 0.9), about 1, and
// 1 - P(X <= 1 | 5, 0.9) = 0.99954; the slot pattern also scores ln 2 / 120 for its capacity of 2,
// so it ranks first and takes id 9, its class 10, then b c d id 11. In the slot, c stands five
// times and w three: flow 1, and the counts add to the class's content twice.
//
// MEX mode takes the whole trail as one window; only the search path itself runs from a to e, so
// the one candidate is a b c d e, and the motif b c d is stored without motif analysis (which a
// positive flowThreshold would otherwise fail) and with capacity, unique paths and flow 1.
TEST(Driver, LearnsFromAHandMadeGraph) {
    struct Expected {
        long id;
        std::vector<long> sequence;
        std::map<long, int> classContent;  // empty: no class
        int capacity, uniquePaths;
    };
    struct Case {
        const char* name;
        int windowLength, rewiringMode;
        double flowThreshold;
        std::vector<Expected> stored;
        int rejectedAsOverGeneral;
    };
    const Expected slotPattern{9, {1, 0, 3}, {{2, 11}, {4, 7}}, 2, 2};
    const Expected wordPattern{11, {1, 2, 3}, {}, 1, 1};
    const Case cases[] = {
        {"windows of three", 3, 0, 0, {slotPattern, wordPattern}, 0},
        {"Single rewiring", 3, 1, 0, {slotPattern}, 0},
        {"over-general", 3, 0, 0.5, {}, 2},
        {"MEX mode", 1000, 0, 0.5, {{9, {1, 2, 3}, {}, 1, 1}}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::vector<long>> trails = {{7, 1, 2, 3, 8}};
        for (int n = 0; n < 4; ++n) trails.push_back({5, 1, 2, 3, 6});
        for (int n = 0; n < 3; ++n) trails.push_back({5, 1, 4, 3, 6});
        TestProject project({"b", "c", "d", "w", "x", "y", "a", "e"}, trails);
        setParameters(*project, k.windowLength);
        project->rewiringMode = k.rewiringMode;
        project->flowThreshold = k.flowThreshold;
        ASSERT_EQ(project->graph->uniqueId, 8);

        const Outcome run = process(*project, 1000);
        EXPECT_EQ(run.stored, !k.stored.empty());
        EXPECT_EQ(count(run.log, "REJECT PATTERN FOR OVERGENRALIZATION\n"), k.rejectedAsOverGeneral);
        EXPECT_EQ(count(run.log, "NEW\t"), static_cast<int>(k.stored.size()));
        EXPECT_EQ(count(run.console, "MEX mode is on\n"), k.windowLength == 1000 ? 1 : 0);

        const tessel::Patterns& store = project->patterns;
        ASSERT_EQ(store.byId.size(), k.stored.size());
        std::size_t classes = 0;
        for (const Expected& e : k.stored) {
            SCOPED_TRACE(e.id);
            const tessel::Pattern* p = project->getPattern(static_cast<int>(e.id));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->sequence, e.sequence);
            EXPECT_EQ(p->capacity, e.capacity);
            EXPECT_EQ(p->uniquePaths, e.uniquePaths);
            EXPECT_FLOAT_EQ(p->flow, 1.0f);
            EXPECT_EQ(p->bundle.paths, e.classContent.empty() ? 5 : 8);
            if (e.classContent.empty()) {
                EXPECT_TRUE(p->equClasses.empty());
                continue;
            }
            ASSERT_EQ(p->equClasses.size(), 1u);
            ++classes;
            const tessel::EquivalenceClass* c = p->equClasses[0];
            EXPECT_EQ(c->id, e.id + 1);
            EXPECT_EQ(c->content, e.classContent);
            EXPECT_EQ(c->validations, 1);
            EXPECT_EQ(store.memberIndex, (std::multimap<long, long>{{2, e.id + 1}, {4, e.id + 1}}));
        }
        EXPECT_EQ(store.classes.size(), classes);
    }
}
