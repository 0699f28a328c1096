// Classes validated by their members' neighbour profiles: the clustering itself, the profiles of
// a small graph, and what a new class keeps when the mode is on.
#include "EngineFixtures.h"

#include "engine/Profiles.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::TestProject;

namespace {

using Pattern = tessel::Pattern;

// n1 1, n2 2, v1 3, v2 4, s 5, p 6, d 7. Both nouns come before v1 and v2, and d after them; p
// comes after s only, and before d. So v1 and v2 stand alike (similarity 1), p like neither
// (left sides apart, right sides the same: 0.5).
const std::vector<std::string> kWords = {"n1", "n2", "v1", "v2", "s", "p", "d"};
const std::vector<std::vector<long>> kTrails = {{1, 3, 7, 2}, {2, 3, 7, 1}, {1, 4, 7, 2},
                                                {2, 4, 7, 1}, {1, 5, 6, 7, 2}, {2, 5, 6, 7, 1}};

}  // namespace

TEST(ClassValidation, AverageLinkageKeepsTheHeaviestCluster) {
    // a, b, c: a and b alike, a and c nearly so, b and c less. Average linkage merges a with b,
    // then b's distance to c counts too.
    const std::vector<std::vector<double>> s = {{1, 0.95, 0.9}, {0.95, 1, 0.7}, {0.9, 0.7, 1}};
    auto alike = [&](std::size_t i, std::size_t j) { return s[i][j]; };
    struct Case {
        const char* name;
        std::vector<long> weights;
        double threshold;
        std::vector<long> kept;
    };
    const Case cases[] = {
        {"a and b merge, c stays apart (mean 0.8)", {1, 1, 3}, 0.85, {30}},
        {"the merged pair outweighs c", {2, 2, 3}, 0.85, {10, 20}},
        {"at 0.8 all three merge", {1, 1, 3}, 0.8, {10, 20, 30}},
        {"above every similarity: the heaviest member alone", {1, 4, 3}, 0.99, {20}},
        {"equal weights: the cluster of the first member", {1, 1, 1}, 0.99, {10}},
    };
    for (const Case& c : cases) {
        std::vector<tessel::WeightedMember> members;
        for (std::size_t k = 0; k < c.weights.size(); ++k) members.push_back({10 * static_cast<long>(k + 1), c.weights[k]});
        EXPECT_EQ(tessel::strongestCluster(members, alike, c.threshold), c.kept) << c.name;
    }
    EXPECT_TRUE(tessel::strongestCluster({}, alike, 0.5).empty());
}

TEST(ClassValidation, ProfilesComeFromTheTrails) {
    TestProject project(kWords, kTrails);
    const tessel::Profile v1 = project->elementProfile(3);
    const tessel::Profile v2 = project->elementProfile(4);
    const tessel::Profile p = project->elementProfile(6);
    EXPECT_NEAR(tessel::similarity(v1, v2), 1.0, 1e-12);
    EXPECT_NEAR(tessel::similarity(v1, p), 0.5, 1e-12);
    ASSERT_EQ(p.left.size(), 1u);
    EXPECT_EQ(p.left[0].first, 5);
    // A word no trail passes has an empty profile, alike to nothing.
    EXPECT_EQ(tessel::similarity(project->elementProfile(150), v1), 0.0);
}

TEST(ClassValidation, ANewClassKeepsTheMembersThatStandAlike) {
    struct Case {
        const char* name;
        double classCosine;
        bool bothSides;
        std::map<long, int> content;
        std::map<long, int> kept;
    };
    const Case cases[] = {
        {"off: every member stays", 0, false, {{3, 3}, {4, 2}, {6, 4}}, {{3, 3}, {4, 2}, {6, 4}}},
        {"the verbs outweigh p", 0.9, false, {{3, 3}, {4, 2}, {6, 4}}, {{3, 3}, {4, 2}}},
        {"p outweighs a verb", 0.9, false, {{3, 1}, {6, 4}}, {{6, 4}}},
        {"at 0.5 p joins the verbs", 0.5, false, {{3, 3}, {4, 2}, {6, 4}}, {{3, 3}, {4, 2}, {6, 4}}},
        {"both sides: p's left side keeps it out", 0.5, true, {{3, 3}, {4, 2}, {6, 4}}, {{3, 3}, {4, 2}}},
    };
    TestProject project(kWords, kTrails);
    for (const Case& c : cases) {
        project->classCosine = c.classCosine;
        project->classBothSides = c.bothSides;
        std::map<long, int> content = c.content;
        project->validateClass(content);
        EXPECT_EQ(content, c.kept) << c.name;
    }
}

// A stored class takes the words that stand like its members, whatever its rows gave; vertex 0,
// which ends every trail and stands after the nouns like the verbs, never joins.
TEST(ClassValidation, AStoredClassTakesTheWordsThatStandLikeItsMembers) {
    struct Case {
        const char* name;
        double expandCosine;
        bool bothSides;
        std::map<long, int> content;
        std::map<long, int> expanded;
    };
    const Case cases[] = {
        {"off", 0, false, {{3, 2}}, {{3, 2}}},
        {"v2 stands exactly like v1", 0.9, false, {{3, 2}}, {{3, 2}, {4, 1}}},
        {"s and p stand half like v1 (left or right alike)", 0.45, false, {{3, 2}}, {{3, 2}, {4, 1}, {5, 1}, {6, 1}}},
        {"both sides: s and p are alike on one side only", 0.45, true, {{3, 2}}, {{3, 2}, {4, 1}}},
        {"judged against the mean over the members", 0.9, false, {{3, 1}, {6, 1}}, {{3, 1}, {6, 1}}},
        {"a mean of 0.75 for v2 with v1 and p", 0.7, false, {{3, 1}, {6, 1}}, {{3, 1}, {4, 1}, {6, 1}}},
        {"both sides: a mean of 0.5 for v2 with v1 and p", 0.7, true, {{3, 1}, {6, 1}}, {{3, 1}, {6, 1}}},
    };
    TestProject project(kWords, kTrails);
    for (const Case& c : cases) {
        project->expandCosine = c.expandCosine;
        project->classBothSides = c.bothSides;
        tessel::EquivalenceClass cls;
        cls.content = c.content;
        project->expandClass(&cls);
        EXPECT_EQ(cls.content, c.expanded) << c.name;
    }
}

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
// The rows of a candidate give its slot's class; with the mode on, the members that do not stand
// alike leave it, and a slot left with one member becomes that word.
TEST(ClassValidation, TheSlotOfACandidateFromItsRows) {
    struct Case {
        const char* name;
        double classCosine;
        std::vector<long> column;  // the slot's value in each supporting row
        std::vector<long> sequence;
        std::map<long, int> content;  // empty: no class left
    };
    const Case cases[] = {
        {"off", 0, {3, 4, 6, 6}, {1, 0, 7}, {{3, 1}, {4, 1}, {6, 1}}},
        {"on: the verbs", 0.9, {3, 3, 4, 6}, {1, 0, 7}, {{3, 1}, {4, 1}}},
        {"on: p alone becomes the word", 0.9, {3, 4, 6, 6, 6}, {1, 6, 7}, {}},
    };
    for (const Case& c : cases) {
        TestProject project(kWords, kTrails);
        project->classCosine = c.classCosine;
        const int rows = static_cast<int>(c.column.size());
        PatternAcquisition::Matrix generalized(rows, 3, 0L), full(rows, 3, 0L);
        for (int r = 0; r < rows; ++r) {
            const long row[3] = {1, c.column[static_cast<std::size_t>(r)], 7};
            for (int col = 0; col < 3; ++col) full[r][col] = generalized[r][col] = row[col];
        }
        PatternAcquisition::Candidates candidates;
        Pattern p(0, 0, {1, 0, 7});
        p.window = {0, 3};
        for (int r = 0; r < rows; ++r) p.matrixRows.push_back(r);
        p.generalizedMatrix = &generalized;
        p.fullMatrix = &full;
        candidates.emplace(0, &p);
        std::ostringstream log;
        tessel::Patterns local;
        project->extractEquClasses(&local, candidates, log);
        EXPECT_EQ(p.sequence, c.sequence) << c.name;
        if (c.content.empty()) {
            EXPECT_TRUE(p.equClasses.empty()) << c.name;
            EXPECT_TRUE(p.slotRefs.empty()) << c.name;
        } else {
            ASSERT_EQ(p.equClasses.size(), 1u) << c.name;
            EXPECT_EQ(p.equClasses[0]->content, c.content) << c.name;
        }
    }
}
#pragma GCC diagnostic pop
