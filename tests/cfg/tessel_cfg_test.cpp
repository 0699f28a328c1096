// Runs the real tessel_cfg program in a temporary directory and checks what it prints and writes.
#include "../patterns/StoreFixtures.h"
#include "PatternsFileDecoder.h"
#include "TempDir.h"

#include "patterns/PatternAcquisition.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace {

const std::string kTitle = "CFG Grammar Converter for the MORVEN algorithm 1.00b\n";
const std::string kUsage = kTitle + "-g FILE grammar file name\n-l FILE lexicon file name\n-o project name\n";
const std::string kNoProject = "Error: no project name given; name it with -o NAME (the index file is NAME.idx)\n";
const std::string kLexicon = "the Det\ndog N\ncat N\nbig Adj\nruns V\n";
const std::string kGrammar = "SIGMA\nNP V\n\nNP\nDet N\nDet Adj N\n";
// Same numbering as in the converter test: the fixed entries, then the words in ascending
// spelling.
const std::string kIndex = "<EOL> 0\n# 1\n* 2\n~ 3\nbig 4\ncat 5\ndog 6\nruns 7\nthe 8\n";
const std::string kGraphHeader = "n 9\nm 0\ns 1\nt 1\n";

using Files = std::vector<std::string>;
// Listings are in ascending order and expectations compare whole listings; a run that stops early
// leaves only these inputs.
const Files kInputs{"g.txt", "lex.txt"};
// A successful run with project p adds graph.dat, p.idx, patterns.dat and patterns.log beside the
// inputs.
const Files kProject{"g.txt", "graph.dat", "lex.txt", "p.idx", "patterns.dat", "patterns.log"};

RunResult tesselCfg(const TempDir& dir, const std::vector<std::string>& args) { return runIn(dir.path(), TESSEL_CFG_BIN, args); }

void writeExample(const TempDir& dir) {
    dir.write("lex.txt", kLexicon);
    dir.write("g.txt", kGrammar);
}

// Builds the expected stdout: the title and the lexicon name come first. The grammar name and its
// reading step appear only when a grammar is named, followed by any conversion messages, and "End"
// closes the output.
std::string console(const std::string& lexicon, const std::string& grammar, const std::string& conversion = "") {
    std::string out = kTitle + "Lexicon File: " + lexicon + "\n";
    if (!grammar.empty()) out += "Grammar File: " + grammar + "\n";
    out += "Read lexicon file\nCreate index\n";
    if (!grammar.empty()) out += "Read grammar file\n" + conversion;
    return out + "End\n";
}

// The graph file of a run whose SIGMA has the id sigma.
std::string graphFile(long vertexCount, long sigma) {
    // Same layout as in the converter test: the header, then nine two-arc trails through SIGMA's
    // id.
    std::string graph = "n " + std::to_string(vertexCount) + "\nm 0\ns 1\nt 1\n";
    const std::string s = std::to_string(sigma);
    for (int i = 1; i <= 9; ++i)
        graph += "a\t2\t" + s + "\t" + std::to_string(i) + "000\na\t" + s + "\t0\t" + std::to_string(i) + "001\n";
    return graph;
}

// The example has 9 vertices and SIGMA's class is 22.
std::string exampleGraph() { return graphFile(9, 22); }

// Sorted, so the check does not depend on the order in which classes are written.
std::vector<long> classIds(const DecodedPatternsFile& file) {
    std::vector<long> ids;
    for (const DecodedClass& c : file.classes) ids.push_back(c.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

TEST(TesselCfg, ConvertsTheExampleIntoAProject) {
    TempDir dir;
    writeExample(dir);
    RunResult r = tesselCfg(dir, {"-g", "g.txt", "-l", "lex.txt", "-o", "p"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("lex.txt", "g.txt"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.list(), kProject);
    EXPECT_EQ(dir.read("p.idx"), kIndex);
    EXPECT_EQ(dir.read("graph.dat"), exampleGraph());

    const DecodedPatternsFile file = decodePatternsFile(dir.read("patterns.dat"));
    struct ExpectedClass {
        long patternId;
        std::map<long, int> content;
    };
    // Keyed by class id, holding the pattern id and the content; these match the in-memory tables
    // in the converter test.
    const std::map<long, ExpectedClass> classes{
        {10, {9, {{4, 1}}}}, {12, {11, {{8, 1}}}}, {14, {13, {{5, 1}, {6, 1}}}},
        {16, {15, {{7, 1}}}}, {18, {17, {{19, 1}, {20, 1}}}}, {22, {21, {{23, 1}}}},
    };
    ASSERT_EQ(file.classes.size(), 6u);
    for (const DecodedClass& c : file.classes) {
        SCOPED_TRACE("class " + std::to_string(c.id));
        ASSERT_EQ(classes.count(c.id), 1u);
        EXPECT_EQ(c.patternId, classes.at(c.id).patternId);
        EXPECT_EQ(c.content, classes.at(c.id).content);
        EXPECT_EQ(c.capacity, 0);
        EXPECT_EQ(c.hierarchyLevel, 1);
    }
    EXPECT_EQ(classIds(file), (std::vector<long>{10, 12, 14, 16, 18, 22}));

    struct ExpectedPattern {
        long id;
        std::vector<long> sequence;
        std::vector<long> classIds;
    };
    const ExpectedPattern patterns[] = {
        {9, {0}, {10}},   {11, {0}, {12}},        {13, {0}, {14}}, {15, {0}, {16}}, {17, {0}, {18}},
        {19, {11, 13}, {}}, {20, {11, 9, 13}, {}}, {21, {0}, {22}}, {23, {18, 15}, {}},
    };
    ASSERT_EQ(file.patterns.size(), 9u);
    // Points at the last slot pattern seen, so each later one is compared with it and all slot
    // patterns must share one slotRefs list.
    const DecodedPattern* slotPattern = nullptr;
    for (std::size_t i = 0; i < file.patterns.size(); ++i) {
        const DecodedPattern& p = file.patterns[i];
        SCOPED_TRACE("pattern " + std::to_string(p.id));
        EXPECT_EQ(p.id, patterns[i].id);
        EXPECT_EQ(p.signature, p.id);
        EXPECT_EQ(p.sequence, patterns[i].sequence);
        EXPECT_EQ(p.classIds, patterns[i].classIds);
        EXPECT_EQ(p.capacity, 0);
        EXPECT_EQ(p.hierarchyLevel, 1);
        // A slot pattern has its one slot at position 0; the alternatives have none.
        EXPECT_EQ(p.slotRefs.size(), p.classIds.size());
        // Alternatives have no classes and no slots, so the slot checks stop here for them.
        if (p.classIds.empty()) continue;
        EXPECT_EQ(p.slotRefs[0].second, 0u);
        if (slotPattern) {
            EXPECT_EQ(p.slotRefs, slotPattern->slotRefs);
        }
        slotPattern = &p;
    }
    EXPECT_EQ(file.members, (std::multiset<std::pair<long, long>>{{4, 10}, {5, 14}, {6, 14}, {7, 16}, {8, 12}}));

    const std::string log = dir.read("patterns.log");
    // rfind from position 0 checks that the log starts with a class entry.
    EXPECT_EQ(log.rfind("EQU CLASSES ID: ", 0), 0u);
    EXPECT_EQ(log.find("DUMPING"), std::string::npos);
    // The log lists class 14 with its pattern 13 on the next line, and each sequence ends with a
    // space after its last id.
    EXPECT_NE(log.find("EQU CLASSES ID: 14\nPATTERN ID: 13\n"), std::string::npos);
    EXPECT_NE(log.find("SEQUENCE: 11 9 13 \n"), std::string::npos);
}

TEST(TesselCfg, TheConvertedExampleOpensAsAProject) {
    TempDir dir;
    writeExample(dir);
    ASSERT_EQ(tesselCfg(dir, {"-g", "g.txt", "-l", "lex.txt", "-o", "p"}).status, 0);
    store_fixtures::InDirectory in(dir.path());
    // Anything the project prints to stdout while it is open is captured and then dropped at the
    // end.
    testing::internal::CaptureStdout();
    {
        PatternAcquisition project("p.idx", "", "p");
        EXPECT_EQ(project.graph->word2id("runs"), 7);
        EXPECT_EQ(project.getEquClass(22)->patternId, 21);
        EXPECT_EQ(project.getPattern(23)->sequence, (std::vector<long>{18, 15}));
        std::set<long> words;
        // A label's class holds the pattern ids of its alternatives.
        project.getEquClassContent(18, words);  // NP's alternatives are patterns, not classes
        EXPECT_EQ(words, (std::set<long>{19, 20}));
        // Word id 8 has level 0, while every record in the file has level 1.
        EXPECT_EQ(project.getHierarchyLevel(8), 0);
    }
    testing::internal::GetCapturedStdout();
}

TEST(TesselCfg, FollowsTheSwitchRules) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
        Files files;
    };
    // Without a grammar the run converts the lexicon only.
    const std::string lexiconOnly = console("lex.txt", "");
    // This message carries no line feed.
    const std::string noGrammar = "error: input target file do not open";
    // "-h" prints the usage, which includes the title, after the title already printed, so the
    // title appears twice. No output file is made in any status-1 case. A value starting with a
    // dash is taken as the value, so "-o -g" names the project "-g" and the index -g.idx.
    const Case cases[] = {
        {"-h first: the title twice", {"-h", "-o", "p"}, 1, kTitle + kUsage, "", kInputs},
        {"-?", {"-?"}, 1, kTitle + kUsage, "", kInputs},
        {"unknown letter", {"-o", "p", "-x"}, 1, kTitle + kUsage, "*** Bad option -x\n", kInputs},
        {"the whole argument in the message", {"-xyz"}, 1, kTitle + kUsage, "*** Bad option -xyz\n", kInputs},
        {"a lone dash", {"-"}, 1, kTitle + kUsage, "*** Bad option -\n", kInputs},
        {"no project name", {"-g", "g.txt", "-l", "lex.txt"}, 1, kTitle, kNoProject, kInputs},
        {"a first plain argument ends the scan", {"x", "-g", "g.txt", "-l", "lex.txt", "-o", "p"}, 1, kTitle, kNoProject, kInputs},
        {"only the second letter counts", {"-grammar", "g.txt", "-lex", "lex.txt", "-output", "p"}, 0,
         console("lex.txt", "g.txt"), "", kProject},
        {"the last of a repeated switch wins", {"-o", "q", "-g", "absent", "-g", "g.txt", "-l", "lex.txt", "-o", "p"}, 0,
         console("lex.txt", "g.txt"), "", kProject},
        {"a plain argument ignores what follows", {"-l", "lex.txt", "-o", "p", "then", "-g", "g.txt"}, 0, lexiconOnly,
         noGrammar, kProject},
        {"-g as the last argument counts as absent", {"-l", "lex.txt", "-o", "p", "-g"}, 0, lexiconOnly, noGrammar, kProject},
        {"a value may begin with a dash", {"-l", "lex.txt", "-o", "-g"}, 0, lexiconOnly, noGrammar,
         {"-g.idx", "g.txt", "graph.dat", "lex.txt", "patterns.dat", "patterns.log"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Each case starts in a fresh directory with the example inputs.
        writeExample(dir);
        RunResult r = tesselCfg(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.list(), c.files);
    }
}

TEST(TesselCfg, ARunWithoutGrammarWritesTheCategoriesAndAnEmptyGraph) {
    TempDir dir;
    writeExample(dir);
    RunResult r = tesselCfg(dir, {"-o", "p", "-l", "lex.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("p.idx"), kIndex);
    // Without a grammar, graph.dat is empty, not even the header. The patterns file still holds
    // the four category patterns and classes and the five word memberships.
    EXPECT_EQ(dir.read("graph.dat"), "");
    const DecodedPatternsFile file = decodePatternsFile(dir.read("patterns.dat"));
    EXPECT_EQ(classIds(file), (std::vector<long>{10, 12, 14, 16}));
    EXPECT_EQ(file.patterns.size(), 4u);
    EXPECT_EQ(file.members.size(), 5u);
}

TEST(TesselCfg, ReportsInputsAndOutputsThatFail) {
    enum class Setup { None, Directory, FullDevice, LexiconCopy };  // what the file `placed` is made before the run
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        Files files;
        std::string graph;  // "-" when graph.dat is not checked
        Setup setup = Setup::None;
        const char* placed = "";
    };
    // Without a lexicon, the categories are unknown symbols, reported in the order in which NP's
    // alternatives and then SIGMA's meet them.
    const std::string unknownSymbols =
        "Error cannot find label Det\nError cannot find label N\nError cannot find label Adj\nError cannot find label V\n";
    const std::vector<std::string> example{"-g", "g.txt", "-l", "lex.txt", "-o", "p"};
    const std::string exampleRun = console("lex.txt", "g.txt");
    // A grammar that does not open still yields a header-only graph. A failing index file leaves
    // graph.dat and the patterns files already written. /proc/self/mem opens but fails on reading,
    // so the run stops after "Read lexicon file" with only the inputs left. An output named like
    // the lexicon is refused before anything is written.
    const Case cases[] = {
        // Without words NP takes 4 to 10 and SIGMA's class 12.
        {"a lexicon that does not open", {"-g", "g.txt", "-l", "absent", "-o", "p"}, console("absent", "g.txt", unknownSymbols),
         "error: input soruce file do not open", kProject, graphFile(4, 12)},
        {"a lexicon that is a directory", {"-g", "g.txt", "-l", "sub", "-o", "p"}, console("sub", "g.txt", unknownSymbols),
         "error: input soruce file do not open", kProject, "-"},
        {"a grammar that does not open", {"-g", "absent", "-l", "lex.txt", "-o", "p"}, console("lex.txt", "absent"),
         "error: input target file do not open", kProject, kGraphHeader},
        {"an index file that cannot be created", {"-g", "g.txt", "-l", "lex.txt", "-o", "sub/none/p"}, exampleRun,
         "error: output file cannot be created", {"g.txt", "graph.dat", "lex.txt", "patterns.dat", "patterns.log"}, exampleGraph()},
        {"graph.dat cannot be created", example, exampleRun, "Error: cannot create graph.dat: Is a directory\n", kProject, "-",
         Setup::Directory, "graph.dat"},
        {"patterns.log cannot be created", example, exampleRun, "Error: cannot create patterns.log: Is a directory\n", kProject,
         exampleGraph(), Setup::Directory, "patterns.log"},
        {"patterns.dat on a full device", example, exampleRun, "Error: cannot write patterns.dat: No space left on device\n",
         kProject, exampleGraph(), Setup::FullDevice, "patterns.dat"},
        {"a read error in the lexicon", {"-g", "g.txt", "-l", "/proc/self/mem", "-o", "p"},
         kTitle + "Lexicon File: /proc/self/mem\nGrammar File: g.txt\nRead lexicon file\n", "Error: read error in /proc/self/mem\n",
         kInputs, "-"},
        {"an output that would replace an input", {"-g", "g.txt", "-l", "patterns.dat", "-o", "p"}, kTitle,
         "Error: writing patterns.dat would replace the lexicon file patterns.dat; choose other file names\n",
         {"g.txt", "lex.txt", "patterns.dat"}, "-", Setup::LexiconCopy, "patterns.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeExample(dir);
        ::mkdir(dir.file("sub").c_str(), 0755);
        const std::string placed = dir.file(c.placed);
        // An output name already taken by a directory makes its creation fail with "Is a
        // directory".
        if (c.setup == Setup::Directory) ::mkdir(placed.c_str(), 0755);
        if (c.setup == Setup::FullDevice) {
            // Writes through a link to /dev/full fail with "No space left on device".
            ASSERT_EQ(::symlink("/dev/full", placed.c_str()), 0);
        }
        // The lexicon itself is named patterns.dat, and the end of the loop checks that it is left
        // as written.
        if (c.setup == Setup::LexiconCopy) dir.write(c.placed, kLexicon);
        RunResult r = tesselCfg(dir, c.args);
        // Every case here ends with status 1.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        Files files = c.files;
        files.push_back("sub");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(dir.list(), files);
        // Cases whose graph content is not fixed carry "-" and skip this check.
        if (c.graph != "-") {
            EXPECT_EQ(dir.read("graph.dat"), c.graph);
        }
        if (c.setup == Setup::LexiconCopy) {
            EXPECT_EQ(dir.read(c.placed), kLexicon);
        }
    }
}

// Every id must be a vertex of the project's graph; a grammar that needs more is refused, and
// nothing is written, rather than a project that no other program can load.
TEST(TesselCfg, RefusesAGrammarThatNeedsMoreIdsThanAGraphHolds) {
    TempDir dir;
    std::string grammar = "SIGMA\nA1\n\n";
    // SIGMA, A1 to A70000 and W form one chain; at three ids per label, 70000 × 3 = 210000 ids for
    // the labels alone, past the limit quoted in the message.
    const int labels = 70000;  // a chain of unit rules, three ids each
    for (int k = 1; k < labels; ++k) grammar += "A" + std::to_string(k) + "\nA" + std::to_string(k + 1) + "\n\n";
    grammar += "A" + std::to_string(labels) + "\nW\n";
    dir.write("g.txt", grammar);
    dir.write("lex.txt", "x W\n");
    const RunResult r = tesselCfg(dir, {"-g", "g.txt", "-l", "lex.txt", "-o", "p"});
    EXPECT_EQ(r.status, 1);
    // Only the start and the end of the message are fixed; the middle holds the ids needed.
    EXPECT_EQ(r.err.rfind("Error: g.txt: the conversion needs the ids 0 to ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(", but a project's graph has room for the ids 0 to 199999\n"), std::string::npos) << r.err;
    // Nothing is written, so only the inputs remain.
    EXPECT_EQ(dir.list(), kInputs);
}

TEST(TesselCfg, WarnsAboutLinesItSkipsAndAGrammarWithoutSigma) {
    TempDir dir;
    // Only dog N is kept: cat lacks a category, and big Adj lacks a line feed.
    dir.write("lex.txt", "dog N\ncat\nbig Adj");
    // The blank first line is skipped; S then heads the block and refers to the category N.
    dir.write("g.txt", "  \nS\nN\n");
    RunResult r = tesselCfg(dir, {"-g", "g.txt", "-l", "lex.txt", "-o", "p"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console("lex.txt", "g.txt"));
    EXPECT_EQ(r.err,
              "Warning: lex.txt:2: expected a word and its category; line skipped\n"
              "Warning: lex.txt:3: the last line has no line feed and is not read\n"
              "Warning: g.txt:1: expected a label at the start of the block; line skipped\n"
              "Warning: g.txt has no label SIGMA; graph.dat gets no trails\n");
    EXPECT_EQ(dir.read("p.idx"), "<EOL> 0\n# 1\n* 2\n~ 3\ndog 4\n");
    // Four fixed vertices plus dog give n 5, and without SIGMA no trails follow.
    EXPECT_EQ(dir.read("graph.dat"), "n 5\nm 0\ns 1\nt 1\n");
    const DecodedPatternsFile file = decodePatternsFile(dir.read("patterns.dat"));
    // The records are N's pattern 5 with class 6, S's pattern 7 with class 8, and S's alternative
    // 9, which refers to N's pattern 5.
    ASSERT_EQ(file.patterns.size(), 3u);
    EXPECT_EQ(file.patterns[1].id, 7);
    EXPECT_EQ(file.patterns[2].sequence, (std::vector<long>{5}));
}

TEST(TesselCfg, WritesIntoDevicesInPlace) {
    TempDir dir;
    writeExample(dir);
    // These outputs are links to /dev/null; the run writes through them, and they are still links
    // afterwards.
    ASSERT_EQ(::symlink("/dev/null", dir.file("graph.dat").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("patterns.log").c_str()), 0);
    RunResult r = tesselCfg(dir, {"-g", "g.txt", "-l", "lex.txt", "-o", "p"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("graph.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(dir.file("patterns.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // patterns.dat is not linked and still holds all nine patterns.
    EXPECT_EQ(decodePatternsFile(dir.read("patterns.dat")).patterns.size(), 9u);
}

TEST(TesselCfg, ConvertsTheBundledExample) {
    TempDir dir;
    RunResult r = tesselCfg(dir, {"-g", TESSEL_EXAMPLES "/toy_grammar.txt", "-l", TESSEL_EXAMPLES "/toy_lexicon.txt", "-o", "toy"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("Error"), std::string::npos);
    const DecodedPatternsFile file = decodePatternsFile(dir.read("patterns.dat"));
    // Six categories and four labels, each a pattern and a class, and eight alternatives.
    EXPECT_EQ(file.classes.size(), 10u);
    EXPECT_EQ(file.patterns.size(), 18u);
    EXPECT_EQ(file.members.size(), 13u);
}
