// Opening and saving a project: the files read and written, the logs, the next free id, and the
// lookups over the project's store.
#include "StoreFixtures.h"
#include "TempDir.h"

#include "patterns/PatternAcquisition.h"
#include "util/FatalError.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

using namespace store_fixtures;
using testing_support::TempDir;

namespace {

// Words 1..5 (ids 0..5 in the index), trails over vertices 2..5.
void writeCorpusProject(const TempDir& dir) {
    // The index gives word "d" the id 5, which is also the uniqueId expected when no patterns file
    // exists; the graph file is the one whose edges the first test counts.
    dir.write("p.idx", "<EOL> 0\n# 1\na 2\nb 3\nc 4\nd 5\n");
    dir.write("graph.dat", "n 5\nm 0\ns 1\nt 1\na 2\t3\t1000\na 3\t0\t1001\na 4\t5\t2000\na 5\t0\t2001\n");
}

// Patterns 30 (classes 31 and 40) and 20; class 40 holds class 31 and itself.
void writePatterns(const std::string& file) {
    tessel::Patterns store;
    // Class 31 holds words 2 and 3; class 40 holds class 31, itself and word 5, the self-reference
    // that getEquClassContent must get through.
    tessel::Pattern* p = addPattern(store, 30, {2, 0, 3, 0, 4}, {{31, {2, 3}}, {40, {31, 40, 5}}});
    p->hierarchyLevel = 3;
    p->equClasses[0]->hierarchyLevel = 2;
    // Gives member 3 of class 31 the count 7, which reappears in the counts map filled by
    // getEquClassContent.
    p->equClasses[0]->content[3] = 7;
    addPattern(store, 20, {4, 5});
    std::ostringstream log;
    // Written unshifted (0, 0) as patterns.dat in the working directory, the file the project
    // reads on opening.
    store.serialize(0, 0, file, "", log);
}

// Keeps the project together with what it printed while being constructed, so tests can check the
// deserialize report.
struct Opened {
    std::unique_ptr<PatternAcquisition> project;
    std::string out;
};

Opened open(const std::string& indexFile) {
    Opened o;
    // Only construction is captured; "out" names the log files, such as out.deserialized.log.
    testing::internal::CaptureStdout();
    o.project = std::make_unique<PatternAcquisition>(indexFile, "", "out");
    o.out = testing::internal::GetCapturedStdout();
    return o;
}

std::string closeAndCapture(Opened& o) {
    testing::internal::CaptureStdout();
    // Destroying the project prints "Kill graph", so the capture has to span the reset.
    o.project.reset();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(ProjectObject, OpensGraphLexiconAndPatternsAndLooksThemUp) {
    TempDir dir;
    InDirectory in(dir.path());
    writeCorpusProject(dir);
    writePatterns("");
    Opened o = open("p.idx");
    PatternAcquisition& project = *o.project;
    EXPECT_NE(o.out.find("Deserialize:\nNumber of classes: 2\nNumber of patterns: 2\n"), std::string::npos);
    EXPECT_TRUE(dir.exists("out.deserialized.log"));
    EXPECT_NE(dir.read("out.deserialized.log").find("LOCATE POINTER: 40"), std::string::npos);
    EXPECT_EQ(project.graph->numEdges(), 4 + 1);  // one loop, on vertex 4
    EXPECT_EQ(project.graph->word2id("d"), 5);
    // Expected as the sizes of classes 31 and 40 (2, 3) plus the lengths of patterns 30 and 20 (5,
    // 2).
    EXPECT_EQ(project.totalElements, 2 + 3 + 5 + 2);
    EXPECT_EQ(project.skipEmptyWords, 0);
    EXPECT_EQ(project.indexFile, "p.idx");

    EXPECT_EQ(project.getPattern(30)->sequence.size(), 5u);
    // 31 is only a class id and 30 only a pattern id, so each lookup finds nothing in the other
    // table.
    EXPECT_EQ(project.getPattern(31), nullptr);
    EXPECT_EQ(project.getEquClass(31)->patternId, 30);
    EXPECT_EQ(project.getEquClass(30), nullptr);
    // 30 and 31 report the levels set above; 40 and 20, left unset, report 1; 4 is a word, neither
    // pattern nor class, and reports 0.
    EXPECT_EQ(project.getHierarchyLevel(30), 3);
    EXPECT_EQ(project.getHierarchyLevel(31), 2);
    EXPECT_EQ(project.getHierarchyLevel(40), 1);
    EXPECT_EQ(project.getHierarchyLevel(20), 1);
    EXPECT_EQ(project.getHierarchyLevel(4), 0);

    // Class 40 holds itself: the walk visits it once and ends.
    std::set<long> leaves;
    project.getEquClassContent(40, leaves);
    EXPECT_EQ(leaves, (std::set<long>{2, 3, 5}));
    // The 5 already present keeps its 9 instead of gaining the class's count of 1, while new
    // leaves take their stored counts (3 takes 7).
    std::unordered_map<long, int> counts{{5, 9}};
    project.getEquClassContent(40L, counts);
    EXPECT_EQ(counts, (std::unordered_map<long, int>{{2, 1}, {3, 7}, {5, 9}}));
    leaves.clear();
    // A null class and an unknown id both add nothing.
    project.getEquClassContent(static_cast<const tessel::EquivalenceClass*>(nullptr), leaves);
    project.getEquClassContent(99, leaves);
    EXPECT_TRUE(leaves.empty());

    EXPECT_EQ(closeAndCapture(o), "Kill graph\n");
}

TEST(ProjectObject, NextIdClearsEveryIdInUse) {
    struct Case {
        const char* name;
        std::function<void()> patterns;  // writes patterns.dat, or nothing
        int uniqueId;
        bool noPatternsLine;
    };
    // Expected uniqueId is the larger of the largest pattern id plus one and the largest class id:
    // 50 and 41 give 51, 30 and 40 give 40, 8 and 90 give 90.
    const Case cases[] = {
        // Without patterns the ids run on after the lexicon (5) and the graph's vertices.
        {"no patterns file", [] {}, 5, true},
        {"empty store", [] { writeStore([](tessel::Patterns&) {}); }, 5, false},
        {"largest pattern id", [] { writeStore([](tessel::Patterns& s) { addPattern(s, 50, {0}, {{41, {2}}}); }); },
         51, false},
        {"classes above patterns", [] { writePatterns(""); }, 40, false},
        {"a class above every pattern",
         [] { writeStore([](tessel::Patterns& s) { addPattern(s, 8, {0}, {{90, {2}}}); }); }, 90, false},
        // The next id would not fit the counter; it stays at the largest int (no id free).
        {"the largest id a file can hold",
         [] { writeStore([](tessel::Patterns& s) { addPattern(s, 2147483647, {2, 3}); }); }, 2147483647, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        InDirectory in(dir.path());
        writeCorpusProject(dir);
        c.patterns();
        Opened o = open("p.idx");
        EXPECT_EQ(o.project->graph->uniqueId, c.uniqueId) << c.name;
        // The "no patterns file" line must appear only when patterns.dat is absent; an empty store
        // still counts as present.
        EXPECT_EQ(o.out.find("No patterns file patterns.dat: the project has no patterns yet\n") != std::string::npos,
                  c.noPatternsLine)
            << c.name << "\n" << o.out;
        closeAndCapture(o);
    }
}

TEST(ProjectObject, SavesUnderTheGivenNameWithItsLog) {
    TempDir dir;
    InDirectory in(dir.path());
    writeCorpusProject(dir);
    writePatterns("");
    Opened o = open("p.idx");
    // Start id 120 and offset 5 open the log; the name given here prefixes the files directly
    // ("outpatterns.dat"), and false leaves the graph unwritten.
    o.project->serialize(120, 5, "out", false);
    const std::string log = dir.read("out.serialized.log");
    const std::string head = "Offset: 5\nPatterns start at ID:120\nSerialization report: ";
    ASSERT_EQ(log.substr(0, head.size()), head);
    // The 24 characters after the report label are not compared; only the blank line after them
    // and the next 40 characters are.
    EXPECT_EQ(log.substr(head.size() + 24, 2), "\n\n");
    EXPECT_EQ(log.substr(head.size() + 26, 40), "Serialize patterns\nDUMPING 2 EQU CALSSES");
    EXPECT_TRUE(dir.exists("outpatterns.dat"));
    EXPECT_FALSE(dir.exists("outgraph.dat"));

    testing::internal::CaptureStdout();
    o.project->serialize(0, 0, "again", true);
    testing::internal::GetCapturedStdout();
    // The log keeps the name given at construction, so the save under "again" is read back from
    // out.serialized.log, now listing the graph first.
    EXPECT_NE(dir.read("out.serialized.log").find("\n\nSerialize graph\nSerialize patterns\n"), std::string::npos);
    EXPECT_TRUE(dir.exists("againgraph.dat"));
    // Hash-map order may differ from the file read; the content is the same size.
    EXPECT_EQ(dir.read("againpatterns.dat").size(), dir.read("patterns.dat").size());
    closeAndCapture(o);
}

TEST(ProjectObject, FailuresAreReportedNotFatal) {
    TempDir dir;
    InDirectory in(dir.path());
    writeCorpusProject(dir);
    writePatterns("");

    // A log that cannot be opened: no project results.
    ASSERT_EQ(::mkdir("out.deserialized.log", 0755), 0);
    testing::internal::CaptureStdout();
    EXPECT_THROW(
        try { PatternAcquisition("p.idx", "", "out"); } catch (const tessel::FatalError& e) {
            EXPECT_STREQ(e.what(), "error: log deserialized failed");
            throw;
        },
        tessel::FatalError);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(::rmdir("out.deserialized.log"), 0);

    Opened o = open("p.idx");
    ASSERT_EQ(::mkdir("out.serialized.log", 0755), 0);
    // With the save log blocked the same way, serialize throws before xpatterns.dat is written.
    EXPECT_THROW(o.project->serialize(0, 0, "x", false), tessel::FatalError);
    EXPECT_FALSE(dir.exists("xpatterns.dat"));
    closeAndCapture(o);

    // A damaged patterns file ends the opening with a message naming it.
    dir.write("patterns.dat", std::string(6, '\0'));
    testing::internal::CaptureStdout();
    EXPECT_THROW(PatternAcquisition("p.idx", "", "out"), tessel::FatalError);
    testing::internal::GetCapturedStdout();
}

TEST(ProjectObject, CleanFreesTheSegmentMemory) {
    TempDir dir;
    InDirectory in(dir.path());
    writeCorpusProject(dir);
    Opened o = open("p.idx");
    // One entry owns a shared vector and one holds none; clean must take both and leave the map
    // empty.
    o.project->segmentKeys[7] = {1, 1, std::make_shared<const std::vector<long>>(std::vector<long>{1000, 2000})};
    o.project->segmentKeys[3] = {1, 2, nullptr};
    o.project->clean();
    EXPECT_TRUE(o.project->segmentKeys.empty());
    o.project->segmentKeys[9] = {1, 1, std::make_shared<const std::vector<long>>(std::vector<long>{5})};  // freed by the destructor
    // The entry added after clean goes with the destructor, which still prints only "Kill graph".
    EXPECT_EQ(closeAndCapture(o), "Kill graph\n");
}
