// The one-line renderings of patterns, sequences and matrices, compared as whole texts on one
// small store.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using engine_fixtures::TestProject;
using store_fixtures::addPattern;

namespace {

// Words: * 1, w 2, cat 3, . 4, dog 5.
// P607 = (w cat); P620 = (w [E612: cat dog P607] P607);
// P630 = (* w . [E631: w E612] cat); P640 = (w [E641: dog] cat <slot without a class> dog);
// P650 = (w cat <slot>): the last element of a long sequence gets no slot ref.
void fillStore(tessel::Patterns& store) {
    addPattern(store, 607, {2, 3});
    addPattern(store, 620, {2, 0, 607}, {{612, {3, 5, 607}}});
    addPattern(store, 630, {1, 2, 4, 0, 3}, {{631, {2, 612}}});
    addPattern(store, 640, {2, 0, 3, 0, 5}, {{641, {5}}});
    addPattern(store, 650, {2, 3, 0});
}

class Printing : public testing::Test {
protected:
    Printing() : project({"*", "w", "cat", ".", "dog"}, {{1, 2, 3, 4}}, fillStore) {}

    const tessel::Pattern* pattern(int id) { return project->getPattern(id); }
    std::string logSequence(int id) {
        std::ostringstream log;
        project->printSequence(log, pattern(id));
        return log.str();
    }
    std::string consoleSequence(int id) {
        testing::internal::CaptureStdout();
        project->printSequence(pattern(id));
        return testing::internal::GetCapturedStdout();
    }
    std::string consolePattern(int id) {
        testing::internal::CaptureStdout();
        project->printPattern(pattern(id));
        return testing::internal::GetCapturedStdout();
    }

    TestProject project;
};

}  // namespace

TEST_F(Printing, ElementsAsWordsPatternsOrClasses) {
    EXPECT_EQ(project->elementText(3), "cat");
    EXPECT_EQ(project->elementText(1), "*");
    EXPECT_EQ(project->elementText(607), "P607");
    EXPECT_EQ(project->elementText(612), "E612");
    EXPECT_EQ(project->elementText(9999), "E9999");
}

TEST_F(Printing, SequenceFormsOfTheLog) {
    EXPECT_EQ(logSequence(620), "(w,E612,P607)");
    EXPECT_EQ(logSequence(630), "(BEGIN,w,.,E631,cat)");
    EXPECT_EQ(logSequence(640), "(w,E641,cat,E?,dog)");
    EXPECT_EQ(logSequence(650), "(w,cat,E?)");

    std::ostringstream log;
    project->printT(log, pattern(630), 0);
    project->printT(log, pattern(630), 3);
    EXPECT_EQ(log.str(), "BEGINE631");

    std::ostringstream bare;
    project->printSequence(std::vector<long>{2, 0, 607, 612, 1, 4}, bare);
    EXPECT_EQ(bare.str(), "w E0 P607 E612 * . ");
}

TEST_F(Printing, ConsoleForms) {
    // A word is followed by a comma, a pattern or a slot is not; slots count up from the pattern's id.
    EXPECT_EQ(consoleSequence(620), "w,E621P607");
    EXPECT_EQ(consoleSequence(630), "BEGIN,w,END,E631cat,");
    EXPECT_EQ(consoleSequence(640), "w,E641cat,E642dog,");
    EXPECT_EQ(consoleSequence(650), "w,cat,E?");

    tessel::Pattern* p = project->getPattern(630);
    p->significance = 0.75f;
    EXPECT_EQ(consolePattern(630), "\nPattern: ID=P630 p-value=0.25\nSequence=> * w . E631 cat \n");
    EXPECT_EQ(consolePattern(640), "\nPattern: ID=P640 p-value=1\nSequence=> w E641 cat E? dog \n");
}

TEST_F(Printing, PatternRowOfTheLogByVerbosity) {
    tessel::Pattern* p = project->getPattern(620);
    p->significance = 0.9f;  // 1 - 0.9f shows the precision of 8
    p->flow = 0.5f;
    p->length = 3.5f;
    p->capacity = 6;
    p->uniquePaths = 3;
    p->bundle.paths = 4;
    p->bundle.sigLeft = 0.125;
    p->bundle.sigRight = 0.25;
    p->bundle.probLeft = 0.5;
    p->bundle.probRight = 0.375;
    p->bundle.leftEnd = 1;
    p->bundle.rightEnd = 4;
    const std::string classLine = "E612\t{cat,dog,P607}\n";

    std::ostringstream quiet;
    project->verbosity = 0;
    project->printPattern(quiet, p);
    EXPECT_EQ(quiet.str(), "P620\t(w,E612,P607)\t0.10000002\t0.5\t3.5\t4\n" + classLine);

    std::ostringstream verbose;
    project->verbosity = 2;
    project->printPattern(verbose, p);
    EXPECT_EQ(verbose.str(), "P620\t(w,E612,P607)\t0.10000002\t0.5\t3.5\t4\t6\t3\t0.125\t0.25\t0.5\t0.375\t4\n" + classLine);

    std::ostringstream noClasses;
    project->verbosity = 0;
    project->printPattern(noClasses, pattern(650));
    EXPECT_EQ(noClasses.str(), "P650\t(w,cat,E?)\t1\t0\t0\t0\n");
}

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
TEST_F(Printing, MatricesAndPaths) {
    PatternAcquisition::Matrix m(2, 3);
    const long values[2][3] = {{2, 0, 607}, {3, 5, 612}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = values[i][j];

    std::ostringstream plain, labelled, path;
    project->printMatrix(plain, m);
    project->printMatrix(labelled, m, {1000, 2000});
    project->printPath(m, 1, path);
    project->printPath(m, 0, path);
    project->printBundleHeader(path);
    EXPECT_EQ(plain.str(), "\n2\t0\t607\t\n3\t5\t612\t\n");
    EXPECT_EQ(labelled.str(), "\n1000\t : \t2\t0\t607\t\n2000\t : \t3\t5\t612\t\n");
    EXPECT_EQ(path.str(), "cat dog E612 w <EOL> P607 \tp-value\tS_L\tS_R\tpath\tlength\tP_L\tP_R\tSsequence\n");
}
#pragma GCC diagnostic pop
