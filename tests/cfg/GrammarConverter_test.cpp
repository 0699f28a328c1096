// The conversion of lexicons and grammars into ids and records, and the index and graph files.
#include "ConversionFixture.h"
#include "ProjectFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using Lines = std::vector<std::string>;

// Words are numbered after the four fixed index entries 0 to 3, in ascending spelling: big 4, cat
// 5, dog 6, runs 7 and the 8, as the index file checked at the end of the first test shows.
const std::string kExampleLexicon = "the Det\ndog N\ncat N\nbig Adj\nruns V\n";
// A blank line ends a block; SIGMA heads the grammar but refers to NP, which is defined after it.
const std::string kExampleGrammar = "SIGMA\nNP V\n\nNP\nDet N\nDet Adj N\n";

// Keeps the converter's steps in their recorded order, so one comparison checks both which label
// converted first and in which pass.
std::vector<std::pair<std::string, int>> passes(const cfg::GrammarConverter& converter) {
    std::vector<std::pair<std::string, int>> result;
    for (const auto& step : converter.conversions) result.emplace_back(step.label, step.pass);
    return result;
}

}  // namespace

TEST(GrammarConversion, TheExampleGetsItsIdsAndRecords) {
    Conversion c(kExampleLexicon, kExampleGrammar);
    const cfg::GrammarConverter& converter = c.converter;
    // Four fixed vertices plus five words: 4 + 5 = 9.
    EXPECT_EQ(converter.vertexCount, 9);
    // Ids from 9 upward go to each category in ascending name (Adj, Det, N, V take 9 to 16) as a
    // pattern and a class. NP then takes 17 and 18, and its two alternatives take 19 and 20. SIGMA
    // takes 21 and 22, and its alternative takes 23, which leaves 24 as the next free id.
    EXPECT_EQ(converter.nextId, 24);
    // In an alternative, a category stands for its pattern id (Det 11, N 13) and a label stands
    // for its class id (NP 18), so SIGMA's alternative reads 18 15.
    EXPECT_EQ(describe(converter.tables), (Lines{
                                              "9 (0) class 10 {4}",         // Adj
                                              "11 (0) class 12 {8}",        // Det
                                              "13 (0) class 14 {5 6}",      // N
                                              "15 (0) class 16 {7}",        // V
                                              "17 (0) class 18 {19 20}",    // NP
                                              "19 (11 13)",
                                              "20 (11 9 13)",
                                              "21 (0) class 22 {23}",       // SIGMA
                                              "23 (18 15)",
                                          }));
    // NP is recorded before SIGMA, although SIGMA heads the grammar, and both convert in the first
    // pass.
    EXPECT_EQ(passes(converter), (std::vector<std::pair<std::string, int>>{{"NP", 1}, {"SIGMA", 1}}));
    // The records are tied together: each signature equals its id, each class names its pattern
    // and is found under its own id, and each member is counted once.
    for (const auto& entry : converter.tables.byId) {
        EXPECT_EQ(entry.second->signature, entry.first);
        for (const tessel::EquivalenceClass* equClass : entry.second->equClasses) {
            EXPECT_EQ(equClass->patternId, entry.first);
            EXPECT_EQ(converter.tables.classes.at(equClass->id), equClass);
            for (const auto& member : equClass->content) EXPECT_EQ(member.second, 1);
        }
    }
    // Four categories and two labels.
    EXPECT_EQ(converter.tables.classes.size(), 6u);
    // A multiset ignores the index's order but keeps repeats; only word memberships appear, not
    // the alternatives 19, 20 and 23 held by the label classes.
    const std::multiset<std::pair<long, long>> members(converter.tables.memberIndex.begin(), converter.tables.memberIndex.end());
    EXPECT_EQ(members, (std::multiset<std::pair<long, long>>{{4, 10}, {5, 14}, {6, 14}, {7, 16}, {8, 12}}));
    EXPECT_EQ(c.console.str(), "");
    EXPECT_EQ(c.warnings.str(), "");

    std::ostringstream index, graph;
    cfg::writeIndexFile(index, converter);
    EXPECT_EQ(index.str(), "<EOL> 0\n# 1\n* 2\n~ 3\nbig 4\ncat 5\ndog 6\nruns 7\nthe 8\n");
    // True because the grammar has SIGMA; the test of a grammar without it expects false.
    EXPECT_TRUE(cfg::writeGraphFile(graph, converter));
    std::string trails;
    // Nine trails, each of two arcs through SIGMA's class 22: one from 2 (the index's *) to 22 and
    // one from 22 to 0 (<EOL>). They are tagged i000 and i001 for i from 1 to 9.
    for (int i = 1; i <= 9; ++i)
        trails += "a\t2\t22\t" + std::to_string(i) + "000\na\t22\t0\t" + std::to_string(i) + "001\n";
    // The header gives n as the vertex count, 9 here.
    EXPECT_EQ(graph.str(), "n 9\nm 0\ns 1\nt 1\n" + trails);
}

// x and y are words; the labels name each other, so only the rising threshold converts them.
TEST(GrammarConversion, TheThresholdRisesInDoubleSteps) {
    struct Case {
        const char* name;
        std::string grammar;
        std::vector<std::pair<std::string, int>> passes;
        Lines records;  // after the category W: 6 (0) class 7 {4 5}
    };
    // The expected passes are one first pass plus the threshold steps needed. S names itself in
    // one of two alternatives, and five steps of 0.1 reach 0.5, so it converts in pass 6. The
    // mutual pair needs eleven steps, because ten additions of 0.1 sum to slightly less than 1, so
    // it converts in pass 12.
    const Case cases[] = {
        {"mutual recursion: ten steps of 0.1 stay below 1", "A\nx B\n\nB\ny A\n", {{"A", 12}, {"B", 12}},
         {"8 (0) class 9 {11}", "11 (4 10)", "12 (0) class 10 {13}", "13 (5 9)"}},
        {"a repeated reference counts once its id is reserved", "A\nx B B\n\nB\ny A A\n", {{"A", 21}, {"B", 21}},
         {"8 (0) class 9 {11} capacity -1", "11 (4 10 10) capacity -1", "12 (0) class 10 {13}", "13 (5 9 9)"}},
        {"self reference: five steps reach 0.5 exactly", "S\nx S\ny\n", {{"S", 6}},
         {"8 (0) class 9 {10 11}", "10 (4 9)", "11 (5)"}},
        {"7 of 10 is not ready at seven steps, whose sum lies below 0.7",
         "L\nM\nM\nM\nM\nM\nM\nM\nx\nx\nx\n\nM\nL L\n", {{"L", 9}, {"M", 9}},
         {"8 (0) class 9 {11 12 13 14 15 16 17 18 19 20} capacity -1", "11 (10)", "12 (10) capacity -1",
          "13 (10) capacity -1", "14 (10) capacity -1", "15 (10) capacity -1", "16 (10) capacity -1",
          "17 (10) capacity -1", "18 (4)", "19 (4)", "20 (4)", "21 (0) class 10 {22}", "22 (9 9)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // x and y are words 4 and 5 and W takes 6 and 7, so label ids start at 8 and every
        // expected list begins with W's record.
        Conversion run("x W\ny W\n", c.grammar);
        EXPECT_EQ(passes(run.converter), c.passes);
        Lines expected{"6 (0) class 7 {4 5}"};
        expected.insert(expected.end(), c.records.begin(), c.records.end());
        EXPECT_EQ(describe(run.converter.tables), expected);
        // Every symbol resolves, so nothing is reported.
        EXPECT_EQ(run.console.str(), "");
    }
}

TEST(GrammarConversion, ResolvesEverySortOfSymbol) {
    struct Case {
        const char* name;
        std::string lexicon;
        std::string grammar;
        Lines records;
        std::string console;
        std::string words;  // the index lines after the four fixed ones
    };
    // The unknown q gets id 9, the next after S's 7 and 8, and every use of q shares it. A label
    // spelled like a word gets a class with the word's id (class 4). A label spelled like a
    // category gets no record, and its uses take the category's pattern 5.
    const Case cases[] = {
        {"an unknown symbol is reported once and keeps its id", "x W\n", "S\nq x q\nq\n",
         {"5 (0) class 6 {4}", "7 (0) class 8 {10 11}", "10 (9 4 9)", "11 (9)"}, "Error cannot find label q\n", "x 4\n"},
        {"a category spelled like a word is only the word", "x W\nW x\n", "S\nW x\n",
         {"6 (0) class 7 {8}", "8 (4 5)"}, "", "W 4\nx 5\n"},
        {"a label spelled like a word gives its class the word's id", "x W\n", "x\nW\n",
         {"5 (0) class 6 {4}", "7 (0) class 4 {8}", "8 (5)"}, "", "x 4\n"},
        {"a label spelled like a category is never converted", "x W\n", "W\nx\n\nS\nW\n",
         {"5 (0) class 6 {4}", "7 (0) class 8 {9}", "9 (5)"}, "", "x 4\n"},
        {"an alternative of blanks is an empty pattern", "x W\n", "S\n  \t \n",
         {"5 (0) class 6 {4}", "7 (0) class 8 {9}", "9 ()"}, "", "x 4\n"},
        {"a label without alternatives has an empty class", "x W\n", "S\n",
         {"5 (0) class 6 {4}", "7 (0) class 8 {}"}, "", "x 4\n"},
        {"words spelled like the fixed vertices get ids of their own", "# M\n* M\n~ M\n<EOL> M\n", "",
         {"8 (0) class 9 {4 5 6 7}"}, "", "# 4\n* 5\n<EOL> 6\n~ 7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion run(c.lexicon, c.grammar);
        EXPECT_EQ(describe(run.converter.tables), c.records);
        EXPECT_EQ(run.console.str(), c.console);
        std::ostringstream index;
        cfg::writeIndexFile(index, run.converter);
        // The four fixed entries lead the index in every case, even when words share their
        // spelling.
        EXPECT_EQ(index.str(), "<EOL> 0\n# 1\n* 2\n~ 3\n" + c.words);
    }
}

TEST(GrammarConversion, CategoriesKeepOneMemberPerWordButEveryIndexEntry) {
    // cat sorts before dog, so cat is 4 and dog is 5, and N takes pattern 6 and class 7.
    Conversion run("dog N\ncat N\ndog N\n", "");
    // A repeated lexicon line adds no second member to the class content.
    EXPECT_EQ(describe(run.converter.tables), (Lines{"6 (0) class 7 {4 5}"}));
    const std::multiset<std::pair<long, long>> members(run.converter.tables.memberIndex.begin(),
                                                       run.converter.tables.memberIndex.end());
    // The member index gets one entry per lexicon line, so dog's (5, 7) appears twice.
    EXPECT_EQ(members, (std::multiset<std::pair<long, long>>{{4, 7}, {5, 7}, {5, 7}}));
    // Converting the categories marks each category name as resolved in the grammar's label table.
    EXPECT_TRUE(run.grammar.labelResolved.at("N"));
}

TEST(GrammarConversion, AGraphWithoutSigmaHoldsTheHeaderOnly) {
    Conversion run("x W\n", "S\nx\n");
    std::ostringstream graph;
    // Without SIGMA there are no trails: the result is false and only the header is written, with
    // n 5 for the four fixed vertices and the word x.
    EXPECT_FALSE(cfg::writeGraphFile(graph, run.converter));
    EXPECT_EQ(graph.str(), "n 5\nm 0\ns 1\nt 1\n");
}

// Shapes that made the resolution slow when it went pass by pass: a chain whose labels come before
// the labels they wait for (one conversion per pass), and a label that names itself so often that
// only thousands of passes raise the threshold enough. The passes are still counted one by one.
TEST(GrammarConversion, ChainsAndManySelfReferencesKeepTheirPassNumbers) {
    // The first step k from which k additions of 0.1 to 0.0 reach pending / total (total 1 or 2,
    // so the product below is exact).
    auto stepsTo = [](long pending, long total) {
        double t = 0.0;
        long k = 0;
        // The do-while takes at least one step, so the result is at least 1 even for pending 0;
        // stepsTo(1, 2) is 5, since 0.5 times 2 reaches 1 exactly.
        do {
            t += 0.1;
            ++k;
        } while (t * static_cast<double>(total) < static_cast<double>(pending));
        return static_cast<int>(k);
    };
    // S has one alternative of 700 references to itself and one alternative x, so 700 references
    // are pending across 2 alternatives.
    std::string echo = "S\n";
    for (int i = 0; i < 700; ++i) echo += "S ";
    echo += "\nx\n";
    struct Case {
        const char* name;
        std::string grammar;
        std::vector<std::pair<std::string, int>> passes;
    };
    // In the pair case, Q is expected only after a second climb of the same length: 2 + 2 * 5 =
    // 12, against P's 1 + 5 = 6. In the last case, A is expected one pass after B, at 7.
    const Case cases[] = {
        {"a chain named backwards converts one label per pass", "A\nx B\n\nB\nx C\n\nC\nx D\n\nD\nx\n",
         {{"D", 1}, {"C", 2}, {"B", 3}, {"A", 4}}},
        {"a label freed by a conversion before it in the pass follows in that pass", "A\nx\n\nB\nx A\n\nC\nB\n",
         {{"A", 1}, {"B", 1}, {"C", 1}}},
        {"700 self references of 2 alternatives", echo, {{"S", 1 + stepsTo(700, 2)}}},
        {"two labels ready at the same step: the first by name, the other after a second climb",
         "P\nP\nx\n\nQ\nQ\nx\n", {{"P", 1 + stepsTo(1, 2)}, {"Q", 2 + 2 * stepsTo(1, 2)}}},
        {"a label freed behind the one a climb converted waits for the next pass", "A\nB B\n\nB\nA\nx\n",
         {{"B", 1 + stepsTo(1, 2)}, {"A", 2 + stepsTo(1, 2)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Conversion run("x W\n", c.grammar);
        EXPECT_EQ(passes(run.converter), c.passes);
        // After every case the threshold is back at 0.0.
        EXPECT_EQ(run.converter.threshold, 0.0);
        // The label's name is streamed so that a failure shows which label stayed unresolved.
        for (const auto& entry : run.grammar.labelResolved) EXPECT_TRUE(entry.second) << entry.first;
    }
}
