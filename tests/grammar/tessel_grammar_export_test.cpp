// tessel_grammar export (checked by NLTK and Graphviz themselves), and bad input of every command.
#include "TempDir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

// Both example paths rest on the examples directory given at build time; each test that needs a
// real project turns them into one with convert.
const std::string kNestedGrammar = std::string(TESSEL_EXAMPLES) + "/nested_grammar.txt";
const std::string kNestedLexicon = std::string(TESSEL_EXAMPLES) + "/nested_lexicon.txt";

// Runs the tessel_grammar binary with the temporary directory as its working directory, so a bare
// project name such as "nested" or "p" is read as a subdirectory of it.
RunResult grammarRun(const TempDir& dir, const std::vector<std::string>& args) {
    return testing_support::runIn(dir.path(), TESSEL_GRAMMAR_BIN, args);
}

// Goes through /bin/sh -c so that redirections, globs and chains of cp can be written in one
// string; some callers ignore the result and rely on later steps to fail if it did not work.
RunResult shell(const TempDir& dir, const std::string& command) {
    return testing_support::runIn(dir.path(), "/bin/sh", {"-c", command});
}

// Makes the directory NAME and runs tessel_cfg inside it with NAME as output prefix, so the
// project holds NAME.idx beside graph.dat and patterns.dat, the files the broken copies below take
// from p. An ASSERT here returns only from this helper, not from the calling test.
void convert(const TempDir& dir, const std::string& name, const std::string& grammarFile, const std::string& lexiconFile) {
    ASSERT_EQ(testing_support::runIn(dir.path(), "/bin/mkdir", {"-p", name}).status, 0);
    const RunResult r = testing_support::runIn(dir.file(name), TESSEL_CFG_BIN, {"-g", grammarFile, "-l", lexiconFile, "-o", name});
    ASSERT_EQ(r.status, 0) << r.err;
}

// Splits on newlines: a final newline adds no empty entry, but an empty line in the middle stays
// as an empty string, so each sentence keeps its place.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// NLTK's chart parser decides each sentence with the exported rules; a complete edge over the
// whole sentence from the start symbol is acceptance (walking the trees of a cyclic grammar
// would not end).
const char* const kNltkScript = R"(
import sys, nltk
grammar = nltk.CFG.fromstring(open(sys.argv[1]).read())
parser = nltk.parse.EarleyChartParser(grammar)
for line in open(sys.argv[2]):
    words = line.split()
    try:
        chart = parser.chart_parse(words)
        ok = any(True for _ in chart.select(start=0, end=len(words), is_complete=True, lhs=grammar.start()))
    except ValueError:
        ok = False
    print(1 if ok else 0)
)";

TEST(TesselGrammarExport, TheCfgLoadsInNltkAndAcceptsTheSameSentences) {
    if (std::system("/usr/bin/python3 -c 'import nltk' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 cannot import nltk (install python3-nltk: bash scripts/setup.sh)";
    TempDir dir;
    convert(dir, "nested", kNestedGrammar, kNestedLexicon);
    // An empty alternative and a cycle of unit rules besides.
    dir.write("c.grammar", "SIGMA\nA B\n\nA\nB\nx\n\nB\nA\ny\n \n");
    dir.write("c.lexicon", "x X\ny Y\n");
    convert(dir, "cyclic", dir.file("c.grammar"), dir.file("c.lexicon"));
    dir.write("check.py", kNltkScript);

    struct Case {
        const char* project;
        // These are added after the generated sentences; they include sentences the grammar should
        // reject, so the comparison with NLTK covers both verdicts.
        std::string extra;  // sentences the grammar may or may not accept
    };
    const Case cases[] = {
        {"nested", "the dog sleeps\ndog the sleeps\nalice sees bob that carol likes\nthat that\nalice\n"},
        {"cyclic", "x\ny\nx y\ny y y\nx x x\n\n"},
    };
    for (const Case& c : cases) {
        const RunResult cfg = grammarRun(dir, {"export", c.project, "--cfg"});
        ASSERT_EQ(cfg.status, 0) << cfg.err;
        // rfind from position 0 tests that the export begins with the start rule.
        EXPECT_EQ(cfg.out.rfind("START -> ", 0), 0u) << cfg.out;
        dir.write(std::string(c.project) + ".cfg", cfg.out);
        const RunResult generated = grammarRun(dir, {"generate", c.project, "-n", "60", "--seed", "2"});
        ASSERT_EQ(generated.status, 0) << generated.err;
        // The generated sentences come first, so the first 60 verdicts belong to sentences the
        // grammar itself made.
        dir.write("sentences.txt", generated.out + c.extra);

        // Each line of parse output begins with the verdict digit, 1 or 0, followed by a tab, so
        // only its first character is compared with NLTK's line.
        const RunResult ours = shell(dir, std::string(TESSEL_GRAMMAR_BIN) + " parse " + c.project + " < sentences.txt");
        const RunResult nltk = shell(dir, std::string("/usr/bin/python3 check.py ") + c.project + ".cfg sentences.txt");
        ASSERT_EQ(nltk.status, 0) << nltk.err;
        std::vector<std::string> verdicts;
        long accepted = 0;
        for (const std::string& line : lines(ours.out)) {
            verdicts.push_back(line.substr(0, 1));
            accepted += line[0] == '1';
        }
        EXPECT_EQ(lines(nltk.out), verdicts) << c.project;
        // All 60 generated sentences must be accepted, and at least one sentence must be rejected,
        // so a parser that accepts everything fails here.
        EXPECT_GE(accepted, 60) << c.project;
        EXPECT_LT(accepted, static_cast<long>(verdicts.size())) << c.project;
    }
}

TEST(TesselGrammarExport, DotRendersWithGraphvizAndJsonSpellsTheStore) {
    if (std::system("command -v dot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Graphviz dot is not installed (bash scripts/setup.sh installs it)";
    TempDir dir;
    convert(dir, "nested", kNestedGrammar, kNestedLexicon);
    const RunResult json = grammarRun(dir, {"export", "nested", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Each class in the JSON carries members as objects with a text field, and patterns as an
    // array with ids; the last pattern's id picks a single tree for --pattern below.
    const auto store = nlohmann::json::parse(json.out);
    // The category Det (a, every, some, the) is a one-slot pattern whose class holds its words.
    bool found = false;
    for (const auto& c : store["classes"]) {
        std::vector<std::string> members;
        for (const auto& m : c["members"]) members.push_back(m["text"]);
        if (members == std::vector<std::string>{"a", "every", "some", "the"}) found = true;
    }
    EXPECT_TRUE(found);
    ASSERT_FALSE(store["patterns"].empty());
    const long last = store["patterns"].back()["id"];

    // Exports the whole store once and then one pattern, and each output must render with dot to a
    // file containing an svg element.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "nested", "--dot"},
          std::vector<std::string>{"export", "nested", "--dot", "--pattern", std::to_string(last)}}) {
        const RunResult dot = grammarRun(dir, args);
        ASSERT_EQ(dot.status, 0) << dot.err;
        dir.write("trees.dot", dot.out);
        const RunResult rendered = shell(dir, "dot -Tsvg trees.dot -o trees.svg");
        EXPECT_EQ(rendered.status, 0) << rendered.err;
        EXPECT_NE(dir.read("trees.svg").find("<svg"), std::string::npos);
    }
}

TEST(TesselGrammarExport, BadInputIsReportedWithItsFileAndStatusOne) {
    TempDir dir;
    convert(dir, "p", kNestedGrammar, kNestedLexicon);
    // Broken copies of the project.
    shell(dir, "mkdir noidx twoidx nograph badpatterns badgraph && cp p/graph.dat p/patterns.dat noidx/ && "
               "cp p/* twoidx/ && cp p/p.idx twoidx/q.idx && cp p/p.idx p/patterns.dat nograph/ && cp p/* badpatterns/ && "
               "head -c 30 p/patterns.dat > badpatterns/patterns.dat && cp p/* badgraph/ && echo 'a 1 x 2' >> badgraph/graph.dat");
    // A's only alternative is x followed by A again, so no finite sentence derives from the start
    // symbol, and generate must say so instead of looping.
    dir.write("nothing.grammar", "SIGMA\nA\n\nA\nx A\n");
    dir.write("nothing.lexicon", "x X\n");
    convert(dir, "endless", dir.file("nothing.grammar"), dir.file("nothing.lexicon"));
    dir.write("gold.txt", "[[the dog] runs]\n[a [b c]]\n");
    dir.write("short.txt", "[[the dog] runs]\n");
    dir.write("other.txt", "1\t[[the dog] runs]\n1\t[a b d]\n");
    dir.write("open.txt", "[[the dog] runs]\n[a [b c]\n");

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"generate", "missing", "-n", "1", "--seed", "1"}, "Error: missing: no such project directory"},
        {{"generate", "noidx", "-n", "1", "--seed", "1"}, "noidx holds no index file"},
        {{"generate", "twoidx", "-n", "1", "--seed", "1"}, "twoidx holds several index files (p.idx, q.idx)"},
        {{"generate", "nograph", "-n", "1", "--seed", "1"}, "nograph holds no graph.dat"},
        {{"generate", "badpatterns", "-n", "1", "--seed", "1"}, "badpatterns/patterns.dat"},
        {{"parse", "badgraph"}, "badgraph/graph.dat:"},
        {{"generate", "endless", "-n", "1", "--seed", "1"}, "endless: the grammar derives no sentence"},
        {{"generate", "p", "--seed", "1"}, "-n is required"},
        {{"generate", "p", "-n", "x", "--seed", "1"}, "Error: "},
        {{"generate", "p", "-n", "1", "--seed", "1", "--max-depth", "0"}, "--max-depth"},
        {{"generate", "--index", "p/p.idx", "--patterns", "nowhere.dat", "-n", "1", "--seed", "1"}, "nowhere.dat"},
        {{"frobnicate"}, "Error: "},
        {{}, "Error: "},
        {{"export", "p"}, "export needs one of --json, --cfg or --dot"},
        {{"export", "p", "--json", "--cfg"}, "excludes"},
        {{"export", "p", "--json", "--pattern", "3"}, "--dot"},
        {{"export", "p", "--dot", "--pattern", "4"}, "p: there is no pattern 4"},
        {{"eval", "--target", "p", "--learned", "missing", "-n", "5", "--seed", "1"}, "missing: no such project"},
        {{"eval", "--target", "p", "--learned", "p", "-n", "5", "--seed", "1", "--json", "no/such/dir.json"},
         "cannot create no/such/dir.json"},
        {{"brackets", "--gold", "gold.txt", "--test", "short.txt"}, "gold.txt has 2 sentences but short.txt has 1"},
        {{"brackets", "--gold", "gold.txt", "--test", "other.txt"}, "other.txt:2: the sentence is not the one of gold.txt:2"},
        {{"brackets", "--gold", "open.txt", "--test", "gold.txt"}, "open.txt:2: 1 bracket(s) left open"},
        {{"brackets", "--gold", "none.txt", "--test", "gold.txt"}, "none.txt does not open"},
    };
    // Every case must exit with status 1, print its message on standard error and nothing on
    // standard output, and must not end through an uncaught exception.
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        const RunResult r = grammarRun(dir, c.args);
        EXPECT_EQ(r.status, 1) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << shown;
    }
    // The failed --json output for no/such/dir.json must not create any of its directories.
    EXPECT_FALSE(dir.exists("no"));
}

// tessel -p leaves the base index beside the extended one and the renumbered store as
// outpatterns.dat; the directory still reads as one project.
TEST(TesselGrammarExport, ADirectoryExtendedByTesselP) {
    TempDir dir;
    convert(dir, "p", kNestedGrammar, kNestedLexicon);
    dir.write("p/corpus.txt", "alice sleeps #\nzed runs often #\n");
    // tessel -p takes p.idx as the base index and writes the extended index and graph of the new
    // corpus under the prefix ext in the same directory.
    const RunResult extended = testing_support::runIn(dir.file("p"), TESSEL_BIN, {"-f", "corpus.txt", "-o", "ext", "-p", "p.idx"});
    ASSERT_EQ(extended.status, 0) << extended.err;
    const RunResult r = grammarRun(dir, {"generate", "p", "-n", "5", "--seed", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The graph is the new corpus's: its two sentences are the start symbol's alternatives.
    for (const std::string& line : lines(r.out)) EXPECT_TRUE(line == "alice sleeps" || line == "zed runs often") << line;
}

// A corpus generated with a seed, read back as a grammar of exactly its sentences: eval with the
// same seed tests on other sentences than the corpus's own.
TEST(TesselGrammarExport, EvalDoesNotTestOnTheCorpusOfItsSeed) {
    TempDir dir;
    convert(dir, "nested", kNestedGrammar, kNestedLexicon);
    const RunResult corpus = grammarRun(dir, {"generate", "nested", "-n", "100", "--seed", "5"});
    ASSERT_EQ(corpus.status, 0);
    std::string text;
    // Each sentence gets the end marker " #" that tessel expects at the end of a corpus line.
    for (const std::string& line : lines(corpus.out)) text += line + " #\n";
    dir.write("corpus.txt", text);
    ASSERT_EQ(testing_support::runIn(dir.path(), TESSEL_BIN, {"-f", "corpus.txt", "-o", "c"}).status, 0);
    // Copying the trail graph to graph.dat makes a project whose start alternatives are exactly
    // the 100 corpus sentences.
    shell(dir, "mkdir corpus && cp c.idx corpus/ && cp c.grp corpus/graph.dat");
    const RunResult e = grammarRun(dir, {"eval", "--target", "nested", "--learned", "corpus/c.idx", "-n", "100", "--seed",
                                         "5", "--json", "e.json"});
    ASSERT_EQ(e.status, 0) << e.err;
    const auto json = nlohmann::json::parse(dir.read("e.json"));
    // Eval with the same seed must draw other test sentences than the corpus, so recall stays
    // below half; every sentence the corpus grammar makes came from nested, so precision is
    // exactly 1.
    EXPECT_LT(json["recall"].get<double>(), 0.5);
    EXPECT_EQ(json["precision"], 1.0);
}

// Words and file names are bytes; the JSON of export and eval stays valid UTF-8, each byte that is
// not shown as U+FFFD, while the ids stay exact. (A Latin-1 word made export --json fail.)
TEST(TesselGrammarExport, JsonOfWordsAndPathsThatAreNotUtf8) {
    TempDir dir;
    // The byte 0xE9 is not valid UTF-8, so the directory name itself, and the index path through
    // it, cannot go into JSON unchanged.
    const std::string project = "c\xE9";  // a directory name in Latin-1, the project's index and graph.dat in it
    shell(dir, "mkdir '" + project + "'");
    dir.write(project + "/corpus.txt", "the gar\xE0" "den is big #\nthe dog is big #\n");
    ASSERT_EQ(testing_support::runIn(dir.file(project), TESSEL_BIN, {"-f", "corpus.txt", "-o", "c"}).status, 0);
    shell(dir, "cp '" + project + "/c.grp' '" + project + "/graph.dat'");
    const std::string index = project + "/c.idx";

    const RunResult json = grammarRun(dir, {"export", index, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto store = nlohmann::json::parse(json.out);
    // The invalid byte is replaced by U+FFFD, written as the three bytes EF BF BD, while the rest
    // of the path stays as it was.
    EXPECT_EQ(store["index"], project.substr(0, 1) + "\xEF\xBF\xBD/c.idx");
    ASSERT_EQ(store["start"].size(), 2u);
    const auto& first = store["start"][0];
    EXPECT_EQ(first["text"], (std::vector<std::string>{"the", "gar\xEF\xBF\xBD" "den", "is", "big"}));
    ASSERT_EQ(first["ids"].size(), 4u);
    // The second words of the two sentences map to the same ids only if they are the same word;
    // the replaced text must not merge a distinct word with another.
    EXPECT_NE(first["ids"][1], store["start"][1]["ids"][1]);

    // Eval of a project against itself must accept all it generates, so recall is 1, and the
    // target path in its JSON is replaced the same way.
    const RunResult eval = grammarRun(dir, {"eval", "--target", index, "--learned", index, "-n", "5", "--seed", "1", "--json", "e.json"});
    ASSERT_EQ(eval.status, 0) << eval.err;
    const auto figures = nlohmann::json::parse(dir.read("e.json"));
    EXPECT_EQ(figures["target"], project.substr(0, 1) + "\xEF\xBF\xBD/c.idx");
    EXPECT_EQ(figures["recall"], 1.0);
}

}  // namespace
