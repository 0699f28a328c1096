// The pattern report with its histogram of pattern types, the graph exports written to files of
// their own, the consistency dump and the entropy, on small stores whose figures are counted by hand.
#include "EngineFixtures.h"

#include "util/FatalError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::TestProject;
using store_fixtures::addPattern;

namespace {

// Words: * 1, w 2, cat 3, . 4, dog 5. Types, by element kind (T word, E class or slot, P pattern):
// P607 (w cat) TT; P620 (w [E612: cat dog P607] P607) TEP; P630 (P607 w) PT; P640 (w) is too short
// to be listed; P650 (E612 cat P607) ETP; P660 of five words is too long; P670 (dog w) TT.
void fillStore(tessel::Patterns& store) {
    addPattern(store, 607, {2, 3});
    addPattern(store, 620, {2, 0, 607}, {{612, {3, 5, 607}}});
    addPattern(store, 630, {607, 2});
    addPattern(store, 640, {2});
    addPattern(store, 650, {612, 3, 607});
    addPattern(store, 660, {2, 3, 2, 3, 2});
    addPattern(store, 670, {5, 2});
}

const std::vector<std::string> kWords = {"*", "w", "cat", ".", "dog"};

// What follows the parameter report (whose first lines carry the time).
std::string afterParameters(const std::string& report) {
    EXPECT_EQ(report.compare(0, 7, "MORVEN "), 0) << report;
    const std::size_t at = report.find("Number of patterns: ");
    EXPECT_NE(at, std::string::npos) << report;
    return at == std::string::npos ? "" : report.substr(at);
}

std::string patternReport(PatternAcquisition& project) {
    std::ostringstream log;
    testing::internal::CaptureStdout();
    project.printPatterns(log, project.patterns.byId);
    testing::internal::GetCapturedStdout();
    return afterParameters(log.str());
}

const std::string kLegend =
    "\nTable of extracted patterns:\nID: unique id \nseq: sequence \np-value: significance \n"
    "gen: generalization factor [1..0] \nlen: length\nocc: occurrences in corpus\n";
const std::string kSpectraHeading =
    "\n\nPattern Spectra:\nhistogram of pattern types, whose bins are labeled by sequences\n"
    "such as (T,P) or (E,E,T) E standing for equivalence class, T for\n"
    "tree-terminal (original unit) and P for Pattern.\n\n";

// The histogram: every code of two to four digits from 1 to 3, in increasing order, with its
// share written as given (or 0).
std::string spectrum(const std::map<int, std::string>& shares) {
    std::string out;
    int listed = 0;
    for (int code = 10; code < 10000; ++code) {
        const std::string digits = std::to_string(code);
        if (digits.find_first_not_of("123") != std::string::npos) continue;
        ++listed;
        std::string label = "(";
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0) label += ",";
            label += digits[i] == '1' ? "T" : digits[i] == '2' ? "E" : "P";
        }
        const auto share = shares.find(code);
        out += label + ")\t" + (share == shares.end() ? "0" : share->second) + "\n";
    }
    EXPECT_EQ(listed, 9 + 27 + 81);
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(Reports, TranslatedProfileSpellsEachDigit) {
    TestProject project({"a"}, {{1}});
    const struct {
        int code;
        const char* text;
    } cases[] = {{13, "(T,P)"}, {212, "(E,T,E)"}, {123, "(T,E,P)"}, {3333, "(P,P,P,P)"},
                 // Other digits give no letter but keep their comma.
                 {1405, "(T,,,)"}, {0, "()"}, {7, "()"}};
    for (const auto& c : cases) EXPECT_EQ(project->translatedProfile(c.code), c.text) << c.code;
}

TEST(Reports, PatternReportOfAStore) {
    TestProject project(kWords, {{1, 2, 3, 4}}, fillStore);
    // 14 letters (<EOL> included) and 6 lexicon entries; 4 edges on 1 trail and no loops (the
    // highest source is 4); 7 patterns and 1 class; elements 3 members + 18 in sequences.
    const long size = 8 * (14 + 6 - 10 + 2 * (4 - 1 + 7 + 21 + 1));

    // The rows keep the order of the given list; each is the pattern's own line and class lines.
    std::ostringstream rows;
    project->verbosity = 0;
    for (long id : {607, 620, 630, 640, 650, 660, 670}) project->printPattern(rows, project->getPattern(static_cast<int>(id)));

    project->initialSize = 0;
    EXPECT_EQ(patternReport(*project),
              "Number of patterns: 7\nNumber of equivalence classes: 1\nTotal size after learning: " +
                  std::to_string(size) + " (bits)\n" + kLegend + "ID\tseq\tp-value\tgen\tlen\tocc\n" + rows.str() +
                  kSpectraHeading +
                  // Shares of 7 patterns at the rows' precision of 8: 2/7 and 1/7.
                  spectrum({{11, "0.28571429"}, {123, "0.14285714"}, {31, "0.14285714"}, {213, "0.14285714"}}));

    // With a size to compare with, and the long legend.
    project->initialSize = 800;
    project->verbosity = 1;
    std::ostringstream verboseRows;
    for (long id : {607, 620, 630, 640, 650, 660, 670})
        project->printPattern(verboseRows, project->getPattern(static_cast<int>(id)));
    const std::string report = patternReport(*project);
    EXPECT_EQ(report.substr(0, report.find(kSpectraHeading)),
              "Number of patterns: 7\nNumber of equivalence classes: 1\nInitial Size: 800 (bits)\n"
              "Total size after learning: 592 (bits)\nCompression: 74%\n" +
                  kLegend +
                  "pro: productivity (number of all possible string configurations)\n"
                  "obs: observations (the number of examples seen in the training corpus)\n"
                  "P_R P_L: The right and the left probability respectively\n"
                  "S_R S_L: The right and the left p-values respectively\n"
                  "\tID\tp-value\tpro\tobs\tgen\tS_L\tS_R\tP_L\tP_R\tocc\tlen\tseq\tmean length\n" +
                  verboseRows.str());
}

TEST(Reports, PatternReportOfAnEmptyStore) {
    TestProject project({"a", "b"}, {{1, 2}});
    project->initialSize = 0;
    // 7 letters, 3 entries, 2 edges on 1 trail, nothing stored.
    const long size = 8 * (7 + 3 - 10 + 2 * (2 - 1));
    EXPECT_EQ(patternReport(*project), "Number of patterns: 0\nNumber of equivalence classes: 0\n"
                                       "Total size after learning: " +
                                           std::to_string(size) + " (bits)\n" + kLegend +
                                           "ID\tseq\tp-value\tgen\tlen\tocc\n" + kSpectraHeading + spectrum({}));
}

TEST(Reports, PrintWritesTheReportAndTheTwoGraphFiles) {
    TestProject project(kWords, {{1, 2, 3, 4}}, fillStore);
    std::ostringstream log;
    testing::internal::CaptureStdout();
    project->print(log);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.str().substr(0, 9), "\n\nMORVEN ");
    EXPECT_NE(log.str().find("Number of patterns: 7\n"), std::string::npos);
    EXPECT_NE(console.find("Print forest into p.forest.txt\n"), std::string::npos) << console;
    EXPECT_TRUE(project.dir().exists("p.vp.txt"));
    EXPECT_TRUE(project.dir().exists("p.forest.txt"));
    EXPECT_FALSE(project.dir().exists("p.sgraph.txt"));
}

TEST(Reports, GraphExportsOfAStore) {
    // Two classes: E612 (cat dog P607) fills P620's slot, E631 (w E612) fills P630's.
    TestProject project(kWords, {{1, 2, 3, 4}}, [](tessel::Patterns& store) {
        addPattern(store, 607, {2, 3, 2});
        addPattern(store, 620, {2, 0, 607}, {{612, {3, 5, 607}}});
        addPattern(store, 630, {0, 4}, {{631, {2, 612}}});
    });
    const int last = 631;
    ASSERT_LE(project->graph->uniqueId, last + 1);
    testing::internal::CaptureStdout();
    project->printVertexPatterns(&project->patterns);
    project->printForest(&project->patterns);
    project->printSemanticGraph(&project->patterns);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(console, "Print forest into p.forest.txt\nPrint semantics graph " +
                           std::to_string(project->graph->uniqueId) + "\n");

    // Every id up to the last in use: the word (or the id again), then the owner of each class
    // that holds it.
    std::map<int, std::string> owners = {{2, "630\t"}, {3, "620\t"}, {5, "620\t"}, {607, "620\t"}, {612, "630\t"}};
    std::string vp;
    for (int i = 0; i <= last; ++i) {
        const std::string word = i == 0 ? "<EOL>" : i <= 5 ? kWords[static_cast<std::size_t>(i - 1)] : std::to_string(i);
        vp += std::to_string(i) + "\t" + word + "\t" + owners[i] + "\n";
    }
    EXPECT_EQ(project.dir().read("p.vp.txt"), vp);

    // Parents in id order, children in id order, each pair once (w is twice in P607).
    EXPECT_EQ(project.dir().read("p.forest.txt"),
              "607 2 1\n607 3 1\n"
              "612 3 1\n612 5 1\n612 607 1\n"
              "620 2 1\n620 607 1\n620 612 1\n"
              "630 4 1\n630 631 1\n"
              "631 2 1\n631 612 1\n");

    EXPECT_EQ(project.dir().read("p.sgraph.txt"), "2\t631\t1\n3\t612\t1\n5\t612\t1\n607\t612\t1\n612\t631\t1\n");
}

TEST(Reports, ForestKeepsPairsApartBeyondOneHundredThousand) {
    // A key of parent * 100000 + child gives (120000, 120001) and (120001, 20001) the same key.
    TestProject project({"a", "b", "c"}, {{1, 2, 3}}, [](tessel::Patterns& store) {
        addPattern(store, 120000, {1, 0}, {{120001, {3, 20001}}});
    });
    testing::internal::CaptureStdout();
    project->printForest(&project->patterns);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(project.dir().read("p.forest.txt"),
              "120000 1 1\n120000 120001 1\n120001 3 1\n120001 20001 1\n");
}

TEST(Reports, GraphExportsCoverTheLastIdHandedOut) {
    // After learning, uniqueId is the id handed out last, here a class: it is reported too.
    TestProject project(kWords, {{1, 2, 3, 4}}, [](tessel::Patterns& store) {
        addPattern(store, 620, {2, 0}, {{621, {3, 5}}});
    });
    project->graph->uniqueId = 621;
    testing::internal::CaptureStdout();
    project->printVertexPatterns(&project->patterns);
    project->printForest(&project->patterns);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(project.dir().read("p.forest.txt"), "620 2 1\n620 621 1\n621 3 1\n621 5 1\n");
    const std::vector<std::string> vp = lines(project.dir().read("p.vp.txt"));
    ASSERT_EQ(vp.size(), 622u);
    EXPECT_EQ(vp.back(), "621\t621\t");
}

TEST(Reports, ReportFilesThatCannotBeCreated) {
    TestProject project(kWords, {{1, 2, 3, 4}}, fillStore);
    project->path = project.dir().file("missing/");
    const struct {
        void (PatternAcquisition::*write)(const tessel::Patterns*) const;
        const char* message;
    } cases[] = {{&PatternAcquisition::printVertexPatterns, "error: vertex pattern printing file does not open"},
                 {&PatternAcquisition::printForest, "error: output forest file does not open"},
                 {&PatternAcquisition::printSemanticGraph, "error: output semantic graph file does not open"}};
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        try {
            (project.operator->()->*c.write)(&project->patterns);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const tessel::FatalError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        testing::internal::GetCapturedStdout();
    }
    EXPECT_FALSE(project.dir().exists("missing"));
}

TEST(Reports, StructureValidatorDumpsEveryClassInIdOrder) {
    // x 1, y 2, z 3. Trails 1: x y z, 2: y z, 3: y x. Out-edges (no loops: the highest source is 3,
    // and loops start at 4): x 2, y 3, z 2.
    TestProject project({"x", "y", "z"}, {{1, 2, 3}, {2, 3}, {2, 1}}, [](tessel::Patterns& store) {
        addPattern(store, 700, {1, 0}, {{702, {2, 3}}});
        addPattern(store, 710, {0, 1}, {{701, {1, 702}}});
    });
    tessel::EquivalenceClass* inner = project->getEquClass(702);
    inner->content[3] = 4;
    inner->meanLength = 1.5f;
    inner->totalOcc = 9;
    // The member index expands nested classes: y and z also map to E701. E702 itself, a member
    // of E701 too, has no word.
    project->patterns.memberIndex.emplace(2, 701);
    project->patterns.memberIndex.emplace(3, 701);

    std::ostringstream log;
    project->structureValidator(log);
    EXPECT_EQ(log.str(),
              "701\t\tx\t(702)\t\nIDS\t\t1\t702\t\nOCC_IN_CLASS\t1\t1\t\nTOTAL_OCC\t2\t0\t\n"
              "FLAT_INDEX\tx\ty\tz\t\t\nMEAN_LENGTH\t0\nTOTAL_OCC\t0\n\n\n"
              "702\t\ty\tz\t\nIDS\t\t2\t3\t\nOCC_IN_CLASS\t1\t4\t\nTOTAL_OCC\t3\t2\t\n"
              "FLAT_INDEX\ty\tz\t\nMEAN_LENGTH\t1.5\nTOTAL_OCC\t9\n\n\n");
}

TEST(Reports, EntropyOfTheOutDegrees) {
    // * 1, # 2, a 3, bb 4, ccc 5, and the pattern vertex 600 (a [bb ccc]). The graph gets a loop on
    // every vertex from 4 below the highest source, 600. Out-degrees above 2: * 3, # 3, a 5, bb 5
    // (a loop among them), ccc 4 (a loop too), 600 3; all others have at most 2 and do not count.
    TestProject project({"*", "#", "a", "bb", "ccc"},
                        {{1, 3, 4, 5}, {1, 3, 4, 600}, {3, 5, 600}, {1, 3, 600}, {2, 5, 4}, {2, 4}, {2, 3}},
                        [](tessel::Patterns& store) { addPattern(store, 600, {3, 0}, {{601, {4, 5}}}); });
    const double n = 3 + 3 + 5 + 5 + 4 + 3;
    const double pa = 5 / n, pbb = 5 / n, pccc = 4 / n, pp = 3 / n;
    const auto bits = [](double p) { return -p * std::log(p) / std::log(2.0); };
    // * and # are left out; the pattern adds its capacity 2 and spells a + (2 + 3) / 2 = 3.5 letters.
    const double h = bits(pa) + bits(pbb) + bits(pccc) + bits(pp);
    const double k = pp * 1.0;
    const double l = pa * 1 + pbb * 2 + pccc * 3 + pp * 3.5;
    std::ostringstream log;
    EXPECT_NEAR(static_cast<double>(project->entropy(log)), (h + k) / l, 1e-12);
    EXPECT_EQ(log.str(), "");

    // Nothing with more than two out-edges: no letters to share, -1.
    TestProject flat({"a", "b"}, {{1, 2}});
    EXPECT_EQ(flat->entropy(log), -1.0L);
}
