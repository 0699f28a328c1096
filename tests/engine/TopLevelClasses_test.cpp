// Classes of the trails' top level: units that stand alike become one class, and the trails pass
// through it instead of its members.
#include "EngineFixtures.h"

#include "engine/Profiles.h"
#include "graph/RepDataStruct.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::TestProject;

namespace {

// n1 1, n2 2, v1 3, v2 4, s 5, p 6, d 7; every trail ends in vertex 0. n1 and n2 stand alike
// (after d, before a verb or s), as do v1 and v2 (after a noun, before d); s, p and d stand
// alike with nothing.
const std::vector<std::string> kWords = {"n1", "n2", "v1", "v2", "s", "p", "d"};
const std::vector<std::vector<long>> kTrails = {{1, 3, 7, 2}, {2, 3, 7, 1}, {1, 4, 7, 2},
                                                {2, 4, 7, 1}, {1, 5, 6, 7, 2}, {2, 5, 6, 7, 1}};

std::vector<long> trailVertices(PatternAcquisition& project, long firstEdge) {
    std::vector<long> vertices;
    project.graph->getTrailVertices(firstEdge, vertices);
    return vertices;
}

// The top-level classes of the store, by id, as their content.
std::map<long, std::map<long, int>> unownedClasses(PatternAcquisition& project) {
    std::map<long, std::map<long, int>> found;
    for (const auto& [id, c] : project.patterns.classes)
        if (c && c->patternId == 0) found.emplace(id, c->content);
    return found;
}

}  // namespace

TEST(TopLevelClasses, UnitsThatStandAlikeBecomeAClassTheTrailsPassThrough) {
    TestProject project(kWords, kTrails);
    const long next = project->graph->uniqueId + 1;
    project->unitCosine = 0.95;
    std::ostringstream log;
    EXPECT_EQ(project->classifyTopLevel(log), 2);

    const long nouns = next, verbs = next + 1;
    const std::map<long, std::map<long, int>> expected = {{nouns, {{1, 6}, {2, 6}}}, {verbs, {{3, 2}, {4, 2}}}};
    EXPECT_EQ(unownedClasses(*project), expected);
    EXPECT_EQ(project->graph->uniqueId, verbs);

    // Every occurrence went, the first vertex of a trail as well as its last word.
    EXPECT_EQ(trailVertices(*project, 1000), (std::vector<long>{nouns, verbs, 7, nouns}));
    EXPECT_EQ(trailVertices(*project, 4000), (std::vector<long>{nouns, verbs, 7, nouns}));
    EXPECT_EQ(trailVertices(*project, 5000), (std::vector<long>{nouns, 5, 6, 7, nouns}));
    EXPECT_NE(log.str().find("TOP-LEVEL CLASS " + std::to_string(nouns) + " { 1 2 }"), std::string::npos) << log.str();
}

TEST(TopLevelClasses, NothingBelowTheThresholdOrWhenOff) {
    struct Case {
        const char* name;
        double unitCosine;
        int made;
    };
    // s and p share one side at most with anything (similarity 0.5 or less), so 0.6 still leaves
    // them apart.
    const Case cases[] = {{"off", 0, 0}, {"0.95", 0.95, 2}, {"0.6", 0.6, 2}};
    for (const Case& c : cases) {
        TestProject project(kWords, kTrails);
        project->unitCosine = c.unitCosine;
        std::ostringstream log;
        EXPECT_EQ(project->classifyTopLevel(log), c.made) << c.name;
        if (c.made == 0) {
            EXPECT_EQ(trailVertices(*project, 1000), (std::vector<long>{1, 3, 7, 2})) << c.name;
        }
    }
}

TEST(TopLevelClasses, ALaterRoundGroupsTheClassesOfAnEarlierOne) {
    // a and b stand alike (mostly between e and f); x1 and x2 stand alike only once a and b have
    // become one class: before that, x1 follows a and x2 follows b.
    const std::vector<std::string> words = {"a", "b", "x1", "x2", "e", "f"};
    std::vector<std::vector<long>> trails = {{5, 1, 3, 6}, {5, 2, 4, 6}};
    for (int k = 0; k < 5; ++k) trails.insert(trails.end(), {{5, 1, 6}, {5, 2, 6}});
    for (int rounds : {1, 2}) {
        TestProject project(words, trails);
        project->unitCosine = 0.95;
        project->unitRounds = rounds;
        std::ostringstream log;
        const long first = project->graph->uniqueId + 1;
        const int made = project->classifyTopLevel(log);
        if (rounds == 1) {
            EXPECT_EQ(made, 1) << log.str();
            EXPECT_EQ(unownedClasses(*project).at(first), (std::map<long, int>{{1, 6}, {2, 6}}));
        } else {
            EXPECT_EQ(made, 2) << log.str();
            EXPECT_EQ(unownedClasses(*project).at(first + 1), (std::map<long, int>{{3, 1}, {4, 1}}));
            EXPECT_EQ(trailVertices(*project, 2000), (std::vector<long>{5, first, first + 1, 6}));
        }
    }
}

namespace {

// Average linkage the plain way: every merge scans all pairs.
std::vector<std::vector<std::size_t>> plainAverageLinkage(std::vector<std::vector<double>> s, double threshold) {
    const std::size_t n = s.size();
    std::vector<bool> active(n, true);
    std::vector<std::vector<std::size_t>> parts(n);
    for (std::size_t i = 0; i < n; ++i) parts[i] = {i};
    for (;;) {
        double best = -1;
        std::size_t bi = n, bj = n;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (active[i] && active[j] && s[i][j] > best) {
                    best = s[i][j];
                    bi = i;
                    bj = j;
                }
        if (bi == n || best < threshold) break;
        const double a = static_cast<double>(parts[bi].size()), b = static_cast<double>(parts[bj].size());
        for (std::size_t k = 0; k < n; ++k)
            if (active[k] && k != bi && k != bj) s[bi][k] = s[k][bi] = (a * s[bi][k] + b * s[bj][k]) / (a + b);
        parts[bi].insert(parts[bi].end(), parts[bj].begin(), parts[bj].end());
        active[bj] = false;
    }
    std::vector<std::vector<std::size_t>> clusters;
    for (std::size_t i = 0; i < n; ++i)
        if (active[i]) {
            std::sort(parts[i].begin(), parts[i].end());
            clusters.push_back(parts[i]);
        }
    return clusters;
}

}  // namespace

// The clustering keeps each cluster's most alike partner between merges; on random similarities,
// many of them tied, it must merge exactly as the plain scan over all pairs does.
TEST(TopLevelClasses, AverageLinkageMergesAsThePlainScanDoes) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        const std::size_t n = 1 + random() % 25;
        const bool coarse = round % 2 == 0;  // similarities in tenths: ties everywhere
        std::vector<std::vector<double>> s(n, std::vector<double>(n, 0.0));
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                const double v = static_cast<double>(random() % 1001) / 1000.0;
                s[i][j] = s[j][i] = coarse ? static_cast<double>(static_cast<int>(v * 10)) / 10.0 : v;
            }
        const double threshold = static_cast<double>(random() % 10) / 10.0;
        auto alike = [&](std::size_t i, std::size_t j) { return s[i][j]; };
        ASSERT_EQ(tessel::averageLinkage(n, alike, threshold), plainAverageLinkage(s, threshold))
            << "round " << round << ", " << n << " items, threshold " << threshold;
    }
}
