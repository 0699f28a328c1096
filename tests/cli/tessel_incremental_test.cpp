// Runs the real tessel -p in a temporary directory: the extended index, the new corpus's graph
// and the project's patterns saved again with their ids moved past the new words.
#include "../patterns/StoreFixtures.h"
#include "TempDir.h"

#include "patterns/Patterns.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace testing_support;
using namespace store_fixtures;

namespace {

// Base index of seven entries, ids 0 to 6, separated by spaces; the tool writes its extended index
// with tabs.
const std::string kBase = "<EOL> 0\n# 1\ncat 2\ndog 3\nruns 4\nsleeps 5\nthe 6\n";

// Returns the exit status, standard output and standard error of one run of the built tessel
// inside the directory.
RunResult runTessel(const TempDir& dir, const std::vector<std::string>& args) { return runIn(dir.path(), TESSEL_BIN, args); }

// Pattern 10 = (the, slot, runs) whose class 11 holds dog, cat and pattern 12; pattern 12 = (the, dog).
void writeBasePatterns(const TempDir& dir) {
    InDirectory in(dir.path());
    tessel::Patterns store;
    addPattern(store, 10, {6, 0, 4}, {{11, {3, 2, 12}}});
    addPattern(store, 12, {6, 3});
    std::ostringstream log;
    // The log is discarded; the first test's Deserialize lines, one class and two patterns, show
    // that the run reads what is written here.
    store.serialize(0, 0, "", "", log);
}

// A view of a saved store that == can compare: sequences per pattern id, each class's member ids
// as a set so order drops out, and the member index as a multiset of (member, class) pairs so
// repeats still count.
struct Saved {
    std::map<long, std::vector<long>> sequences;
    std::map<long, std::set<long>> contents;
    std::multiset<std::pair<long, long>> members;
};

Saved readSaved(const TempDir& dir, const std::string& name) {
    InDirectory in(dir.path());
    tessel::Patterns store;
    std::ostringstream log;
    long elements = 0, maxClass = 0;
    // The deserializer's console text is captured and thrown away so only the checks' own output
    // remains.
    testing::internal::CaptureStdout();
    store.deserializeFile(name, elements, maxClass, log);
    testing::internal::GetCapturedStdout();
    Saved s;
    for (const auto& [id, p] : store.byId) s.sequences[id] = p->sequence;
    for (const auto& [id, c] : store.classes)
        for (const auto& member : c->content) s.contents[id].insert(member.first);
    s.members.insert(store.memberIndex.begin(), store.memberIndex.end());
    return s;
}

}  // namespace

TEST(TesselIncremental, ExtendsTheLexiconAndMovesThePatternsPastTheNewWords) {
    TempDir dir;
    dir.write("base.idx", kBase);
    // Of these tokens bird, sings, a and the marker #x are not in the base; #x still ends the
    // second sentence.
    dir.write("more.txt", "the bird sings #\na dog runs #x\n");
    writeBasePatterns(dir);
    RunResult r = runTessel(dir, {"-f", "more.txt", "-o", "new", "-p", "base.idx"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "Convert a corpus of text into an MORVEN graph (VERSION 1.05)\nStart\n"
              "Read index base.idx\nStored index base.idx SIZE 7\nRead corpus more.txt\nThe new index new.idx\n"
              "Found 4 new lexicon entries\nCreate graph file graph.dat\nRead patterns\n"
              "Load graph: graph.dat .\nLoad Index: new.idx .\n"
              "Deserialize:\nNumber of classes: 1\nNumber of patterns: 2\nKill graph\nEnd\n");
    // Base words keep their ids; new ones follow in order of first occurrence, markers included.
    EXPECT_EQ(dir.read("new.idx"),
              "<EOL>\t0\n#\t1\ncat\t2\ndog\t3\nruns\t4\nsleeps\t5\nthe\t6\nbird\t7\nsings\t8\na\t9\n#x\t10\n");
    // Trail 1: the 6 to bird 7 at 1000, bird to sings 8 at 1001, sings to 0 at 1002; trail 2 runs
    // from a 9 at 2000 to runs 4 to 0 at 2002.
    EXPECT_EQ(dir.read("graph.dat"),
              "n 0\nm 0\ns 1\nt 1\na 6\t7\t1000\na 7\t8\t1001\na 8\t0\t1002\na 9\t3\t2000\na 3\t4\t2001\na 4\t0\t2002\n");
    // Threshold 7 (the base size), offset 4: words stay, patterns and classes move by 4.
    const Saved saved = readSaved(dir, "outpatterns.dat");
    // Pattern 10 becomes 14 and 12 becomes 16; words 6, 0 and 4 lie below 7 and keep their ids.
    EXPECT_EQ(saved.sequences, (std::map<long, std::vector<long>>{{14, {6, 0, 4}}, {16, {6, 3}}}));
    // Class 11 becomes 15; inside it dog 3 and cat 2 stay, and the member pattern 12 becomes 16.
    EXPECT_EQ(saved.contents, (std::map<long, std::set<long>>{{15, {2, 3, 16}}}));
    EXPECT_EQ(saved.members, (std::multiset<std::pair<long, long>>{{2, 15}, {3, 15}, {16, 15}}));
    EXPECT_TRUE(dir.exists("out.deserialized.log"));
    const std::string log = dir.read("out.serialized.log");
    // rfind from position 0 returns 0 only when the log begins with these lines, so this is a
    // prefix test.
    EXPECT_EQ(log.rfind("Offset: 4\nPatterns start at ID:7\nSerialization report: ", 0), 0u) << log;
    // The base index is left byte for byte as it was.
    EXPECT_EQ(dir.read("base.idx"), kBase);
}

TEST(TesselIncremental, HandlesTheBaseIndexEdgeCases) {
    struct Case {
        const char* name;
        std::string base;
        std::string corpus;
        std::string found;
        std::string index;
    };
    // In the twice-listed case the next id is 3, one past the three lines read; an empty base adds
    // no <EOL> entry, so the first new word x takes 0.
    const Case cases[] = {
        {"no new words", kBase, "the dog runs #\n", "Found 0 new lexicon entries",
         "<EOL>\t0\n#\t1\ncat\t2\ndog\t3\nruns\t4\nsleeps\t5\nthe\t6\n"},
        // The last entry counts even without a line end.
        {"last line without a line end", "<EOL> 0\n# 1\ncat 2", "cat #\n", "Found 0 new lexicon entries",
         "<EOL>\t0\n#\t1\ncat\t2\n"},
        // Both lines are copied; the word keeps its first id, and the next new word counts both.
        {"a word listed twice", "<EOL> 0\ncat 1\ncat 2\n", "cat dog #\n", "Found 2 new lexicon entries",
         "<EOL>\t0\ncat\t1\ncat\t2\ndog\t3\n#\t4\n"},
        {"empty base", "", "x #\n", "Found 2 new lexicon entries", "x\t0\n#\t1\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("base.idx", c.base);
        dir.write("c.txt", c.corpus);
        RunResult r = runTessel(dir, {"-f", "c.txt", "-o", "p", "-p", "base.idx"});
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        // Only the count line is checked in standard output.
        EXPECT_NE(r.out.find(c.found + "\n"), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(dir.read("p.idx"), c.index) << c.name;
        // No base patterns are written in these cases, and the saved store is the 12 zero bytes of
        // an empty one.
        EXPECT_EQ(dir.read("outpatterns.dat"), std::string(12, '\0')) << c.name;
    }
}

TEST(TesselIncremental, StopsOnBadInputLeavingNoOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string base;
        std::string patterns;
        std::string err;
    };
    // Seven bytes end the file inside the pattern count field, so reading fails before any
    // pattern.
    const std::string damaged(7, '\0');
    const Case cases[] = {
        {"project index is the base", {"-f", "c.txt", "-o", "base", "-p", "base.idx"}, kBase, "",
         "Error: base.idx is the base index itself; choose another project name\n"},
        {"graph.dat is the base", {"-f", "c.txt", "-o", "p", "-p", "graph.dat"}, kBase, "",
         "Error: graph.dat is the base index itself; the new graph would replace it\n"},
        {"id that is not a number", {"-f", "c.txt", "-o", "p", "-p", "base.idx"}, "<EOL> 0\n# 1\ncat two\n", "",
         "Error: base.idx:3: expected an id after 'cat', found 'two'\n"},
        {"word without an id", {"-f", "c.txt", "-o", "p", "-p", "base.idx"}, "<EOL> 0\n# 1\ncat", "",
         "Error: base.idx:3: the entry of 'cat' has no id\n"},
        {"missing corpus", {"-f", "none.txt", "-o", "p", "-p", "base.idx"}, kBase, "",
         "Error: none.txt does not open\n"},
        {"missing base", {"-f", "c.txt", "-o", "p", "-p", "none.idx"}, kBase, "", "Error: base file does not open\n"},
        {"index cannot be created", {"-f", "c.txt", "-o", "no/such/dir/p", "-p", "base.idx"}, kBase, "",
         "Error: index file cannot be created\n"},
        {"damaged patterns file", {"-f", "c.txt", "-o", "p", "-p", "base.idx"}, kBase, damaged,
         "Error: patterns.dat: the file ends inside the pattern count field; it is truncated or not a patterns file "
         "(byte 4)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("base.idx", c.base);
        // graph.dat gets the base's text too, so the case naming it as base has a readable index
        // and any overwrite would show.
        dir.write("graph.dat", c.base);
        dir.write("c.txt", "the dog #\n");
        if (!c.patterns.empty()) dir.write("patterns.dat", c.patterns);
        // The listing taken before the run shows afterwards that no file was added or removed.
        const std::vector<std::string> before = dir.list();
        RunResult r = runTessel(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(dir.read("base.idx"), c.base) << c.name;
        if (c.patterns.empty()) {
            EXPECT_EQ(dir.read("graph.dat"), c.base) << c.name;
            EXPECT_EQ(dir.list(), before) << c.name;
        } else {
            EXPECT_FALSE(dir.exists("outpatterns.dat")) << c.name;
        }
    }
}
