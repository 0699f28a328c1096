// Runs the real tessel program in a temporary directory and compares what it writes.
#include "RunModeOracle.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

using namespace testing_support;

namespace {

// Every expected standard output in this file starts with this line, usage and error exits
// included.
const std::string kBanner = "Convert a corpus of text into an MORVEN graph (VERSION 1.05)\n";
// Written to standard error after -h, -? and any bad option, the last behind a '*** Bad option'
// line.
const std::string kUsage =
    "*** Usage: tessel.exe -f input_file -o project_name \n"
    "Create the MORVEN graph\n"
    "Example: ./tessel -f alice_corpus.txt -o alice\n"
    "\n"
    "\t\t=> -f input_file, the name of the corpus file\n"
    "\t\t=> -o project_name, the project name\n";

RunResult tessel(const TempDir& dir, const std::vector<std::string>& args) { return runIn(dir.path(), TESSEL_BIN, args); }

// Expected standard output of a successful run that prints no trail counter and no Path line, as
// with the small corpora here.
std::string console(long tokens, const std::string& project) {
    return kBanner + "Start\nNumber of tokens: " + std::to_string(tokens) + "\nCreate an index file: " + project +
           ".idx\nCreate a graph file: " + project + ".grp\nEnd\n";
}

// Expected directory listing: both corpus files every switches case writes plus the run's outputs,
// sorted so it compares with dir.list().
std::vector<std::string> withCorpus(std::vector<std::string> files) {
    files.push_back("c.txt");
    files.push_back("corpora.txt");
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

TEST(TesselRunMode, WritesTheIndexAndGraphOfTheExampleCorpus) {
    TempDir dir;
    // With no arguments the corpus is corpora.txt and the project out; 6 tokens, and # a b c
    // sorted to ids 1 to 4.
    dir.write("corpora.txt", "b a # a c #\n");
    RunResult r = tessel(dir, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, console(6, "out"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("out.idx"), "<EOL> 0\n# 1\na 2\nb 3\nc 4\n");
    // b 3 to a 2 at 1000 and a to 0 at 1001 close trail 1; a to c 4 and c to 0 give 2000 and 2001.
    EXPECT_EQ(dir.read("out.grp"),
              "n 4\nm 0\ns 1\nt 1\n"
              "a 3\t2\t1000\na 2\t0\t1001\na 2\t4\t2000\na 4\t0\t2001\n");
}

TEST(TesselRunMode, HandlesTheCorpusEdgeCases) {
    struct Case {
        const char* name;
        std::string corpus;
        std::string index;
        std::string edges;
    };
    // In the byte-order case tab and vertical tab separate like spaces and upper case B sorts
    // before a; in the marker case ## sorts before #start and #x, and a then b close trails 1 and
    // 2 alone.
    const Case cases[] = {
        {"empty corpus", "", "<EOL> 0\n", ""},
        {"only blanks", " \n\t\r\n", "<EOL> 0\n", ""},
        {"no final line end, last sentence without marker", "x y # y", "<EOL> 0\n# 1\nx 2\ny 3\n",
         "a 2\t3\t1000\na 3\t0\t1001\n"},
        {"byte order: upper case first, bytes above 127 last", "b\tB \xc3\xa9 a\v#", "<EOL> 0\n# 1\nB 2\na 3\nb 4\n\xc3\xa9 5\n",
         "a 4\t2\t1000\na 2\t5\t1001\na 5\t3\t1002\na 3\t0\t1003\n"},
        {"markers are any token with a leading #, and start no pair", "#start a ## b #x", "<EOL> 0\n## 1\n#start 2\n#x 3\na 4\nb 5\n",
         "a 4\t0\t1000\na 5\t0\t2000\n"},
        {"empty sentences give no trail", "# # a # # b #", "<EOL> 0\n# 1\na 2\nb 3\n", "a 2\t0\t1000\na 3\t0\t2000\n"},
        {"a corpus token <EOL> has an id of its own", "<EOL> z #", "<EOL> 0\n# 1\n<EOL> 2\nz 3\n", "a 2\t3\t1000\na 3\t0\t1001\n"},
        {"repeated words give loops within a trail", "a a a #", "<EOL> 0\n# 1\na 2\n", "a 2\t2\t1000\na 2\t2\t1001\na 2\t0\t1002\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("c.txt", c.corpus);
        RunResult r = tessel(dir, {"-f", "c.txt", "-o", "p"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.read("p.idx"), c.index);
        // n is the number of index lines less the <EOL> line: 0 for an empty corpus, 4 for the
        // byte-order case.
        const long distinct = static_cast<long>(std::count(c.index.begin(), c.index.end(), '\n')) - 1;
        EXPECT_EQ(dir.read("p.grp"), "n " + std::to_string(distinct) + "\nm 0\ns 1\nt 1\n" + c.edges);
    }
}

TEST(TesselRunMode, CutsOverLongSentencesAtTheLastPosition) {
    auto words = [](int n) {
        std::string s;
        // Words alternate v, w starting with v, so the 999th word (index 998, even) is a v.
        for (int i = 0; i < n; ++i) s += (i % 2 ? "w " : "v ");
        return s;
    };
    TempDir dir;
    // 999 words end normally; 1001 words are cut after 999, the rest up to the marker dropped.
    dir.write("c.txt", words(999) + "# " + words(1001) + "# a #");
    RunResult r = tessel(dir, {"-f", "c.txt", "-o", "p"});
    EXPECT_EQ(r.status, 0);
    const std::string graph = dir.read("p.grp");
    // Ids: # 1, a 2, v 3, w 4. Trail 1 ends on its 999th word, a v.
    EXPECT_NE(graph.find("a 3\t0\t1998\n"), std::string::npos);
    EXPECT_EQ(graph.find("\t1999\n"), std::string::npos);
    // In trail 2 the 1000th word meets position 998, so the 999th word, a v, closes at 2998 and no
    // 2999 edge is written.
    EXPECT_NE(graph.find("a 3\t0\t2998\n"), std::string::npos);
    EXPECT_EQ(graph.find("\t2999\n"), std::string::npos);
    EXPECT_NE(graph.find("a 2\t0\t3000\n"), std::string::npos);  // the next sentence is whole
    EXPECT_EQ(r.out.find("Path 1Exceed"), std::string::npos);
    // The cut message comes between the graph line and End and names trail 2 only.
    EXPECT_NE(r.out.find("Create a graph file: p.grp\nPath 2Exceed maximum allowed length\nEnd\n"), std::string::npos);
}

TEST(TesselRunMode, MatchesTheReferenceOnGeneratedCorpora) {
    // A fixed seed gives every round the same corpus on each run.
    std::mt19937 rng(11);
    // The list weights markers (# three times, and #end) and mixes cases, a corpus <EOL>, bytes
    // above 127 and two long words differing only at the end, to test marker detection and byte
    // ordering.
    const std::vector<std::string> vocabulary = {"the", "The", "dog", "runs", "*", "<EOL>", "#", "#", "#", "#end",
                                                 "\xc3\xa9t\xc3\xa9", "0123456789abcdefghij", "0123456789abcdefghik", "a"};
    // Each separator is whitespace to stream extraction, which the oracle splits on.
    const std::string separators[] = {" ", " ", "\n", "\t", "\r\n", "  ", "\f", "\v"};
    for (int round = 0; round < 6; ++round) {
        std::string corpus;
        const int sentences = round == 0 ? 2100 : 50 + static_cast<int>(rng() % 300);
        for (int s = 0; s < sentences; ++s) {
            int length = static_cast<int>(rng() % 12);
            // About one sentence in 40 gets 995 to 1004 words, either side of the 999-word cut.
            if (rng() % 40 == 0) length = 995 + static_cast<int>(rng() % 10);
            for (int w = 0; w < length; ++w) {
                corpus += vocabulary[rng() % vocabulary.size()];
                corpus += separators[rng() % 8];
            }
            corpus += "#";
            corpus += separators[rng() % 8];
        }
        // Odd rounds end with three words and no marker: their pairs are written but no closing
        // edge.
        if (round % 2) corpus += "tail without marker";
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        dir.write("c.txt", corpus);
        RunResult r = tessel(dir, {"-f", "c.txt", "-o", "gen"});
        const RunModeOutput expected = runModeOracle(corpus, "gen");
        EXPECT_EQ(r.status, 0);
        // The oracle's console text starts after the banner.
        EXPECT_EQ(r.out, kBanner + expected.console);
        EXPECT_EQ(dir.read("gen.idx"), expected.index);
        EXPECT_EQ(dir.read("gen.grp"), expected.graph);
        if (round == 0) {
            // Round 0 must print the counters 1000 and 2000 on lines of their own, one right after
            // the other.
            EXPECT_NE(r.out.find("\n1000\n2000\n"), std::string::npos);
        }
    }
}

TEST(TesselSwitches, FollowTheScanningRules) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
        std::vector<std::string> files;  // the directory's files afterwards
    };
    // corpora.txt holds 2 tokens, c.txt 3.
    const std::string runDefault = console(2, "out");
    const Case cases[] = {
        {"no arguments: defaults", {}, 0, runDefault, "", withCorpus({"out.grp", "out.idx"})},
        {"-f and -o", {"-f", "c.txt", "-o", "p"}, 0, console(3, "p"), "", withCorpus({"p.grp", "p.idx"})},
        {"only the second letter counts", {"-fcorpus", "c.txt", "-output", "p"}, 0, console(3, "p"), "", withCorpus({"p.grp", "p.idx"})},
        {"the last of a repeated switch wins", {"-f", "corpora.txt", "-f", "c.txt"}, 0, console(3, "out"), "", withCorpus({"out.grp", "out.idx"})},
        {"a value may begin with a dash", {"-o", "-f"}, 0, console(2, "-f"), "", withCorpus({"-f.grp", "-f.idx"})},
        {"a switch without its value counts as not given", {"-f"}, 0, runDefault, "", withCorpus({"out.grp", "out.idx"})},
        {"a trailing switch undoes an earlier one", {"-f", "c.txt", "-f"}, 0, runDefault, "", withCorpus({"out.grp", "out.idx"})},
        {"-p without a value leaves run mode", {"-o", "p", "-p"}, 0, console(2, "p"), "", withCorpus({"p.grp", "p.idx"})},
        {"the first plain argument ends the scan", {"x", "-f", "c.txt"}, 0, runDefault, "", withCorpus({"out.grp", "out.idx"})},
        {"-h", {"-h", "-f", "c.txt"}, 1, kBanner, kUsage, withCorpus({})},
        {"-?", {"-?"}, 1, kBanner, kUsage, withCorpus({})},
        {"-help is -h", {"-help"}, 1, kBanner, kUsage, withCorpus({})},
        {"unknown letter", {"-f", "c.txt", "-x"}, 1, kBanner, "*** Bad option -x\n" + kUsage, withCorpus({})},
        {"whole argument in the message", {"-xyz"}, 1, kBanner, "*** Bad option -xyz\n" + kUsage, withCorpus({})},
        {"a lone dash", {"-"}, 1, kBanner, "*** Bad option -\n" + kUsage, withCorpus({})},
        {"-p selects incremental mode", {"-f", "c.txt", "-o", "p", "-p", "base.idx"}, 1,
         kBanner + "Start\n", "Error: base file does not open\n", withCorpus({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("corpora.txt", "one #\n");
        dir.write("c.txt", "a b #\n");
        RunResult r = tessel(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // Usage and error cases must leave only the two corpus files.
        EXPECT_EQ(dir.list(), c.files);
    }
}

TEST(TesselErrors, ReportBadInputAndLeaveNoPartialOutput) {
    // Output in these cases stops after 'Number of tokens: ', before any count is printed.
    const std::string counting = kBanner + "Start\nNumber of tokens: ";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        std::vector<std::string> files;
    };
    // In the unwritable-index case the error goes to standard output and standard error stays
    // empty.
    const Case cases[] = {
        {"missing corpus", {"-f", "absent.txt", "-o", "p"}, counting, "Error: input file does not open\n", {"c.txt", "sub"}},
        {"corpus is a directory", {"-f", "sub", "-o", "p"}, counting, "Error: sub is a directory, not a corpus file\n", {"c.txt", "sub"}},
        // Reading the program's own memory at offset 0 opens but fails to read.
        {"read error", {"-f", "/proc/self/mem", "-o", "p"}, counting, "Error: read error in /proc/self/mem: Input/output error\n", {"c.txt", "sub"}},
        {"index file cannot be created", {"-f", "c.txt", "-o", "nodir/p"}, counting + "3\nCreate an index file: nodir/p.idx\nError: index file cannot be not opened\n",
         "", {"c.txt", "sub"}},
        {"project named after the corpus", {"-f", "c.idx", "-o", "c"}, counting + "1\nCreate an index file: c.idx\n",
         "Error: c.idx is the corpus itself; choose another project name\n", {"c.idx", "c.txt", "sub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("c.txt", "a b #\n");
        ::mkdir(dir.file("sub").c_str(), 0755);
        // Only the project-named-after-the-corpus case gets a c.idx, holding keep, to prove the
        // run does not overwrite it.
        if (c.args[1] == "c.idx") dir.write("c.idx", "keep");
        RunResult r = tessel(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.list(), c.files);
        if (c.args[1] == "c.idx") {
            EXPECT_EQ(dir.read("c.idx"), "keep");
        }
    }
}

TEST(TesselErrors, AGraphFileThatCannotBeCreatedKeepsTheCompleteIndex) {
    TempDir dir;
    dir.write("c.txt", "a b #\n");
    ::mkdir(dir.file("p.grp").c_str(), 0755);
    RunResult r = tessel(dir, {"-f", "c.txt", "-o", "p"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + "Start\nNumber of tokens: 3\nCreate an index file: p.idx\nCreate a graph file: p.grp\n");
    EXPECT_EQ(r.err, "Error: graph file cannot be opened\n");
    EXPECT_EQ(dir.read("p.idx"), "<EOL> 0\n# 1\na 2\nb 3\n");
    // The directory p.grp remains and p.idx holds the full index.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"c.txt", "p.grp", "p.idx"}));
}
