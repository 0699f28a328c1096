// tessel_grammar run as a program in temporary directories, on projects that tessel_cfg writes.
#include "TempDir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

// Both example files are read from the directory named by TESSEL_EXAMPLES, so each test only
// writes its own generated and converted files into its TempDir.
const std::string kToyGrammar = std::string(TESSEL_EXAMPLES) + "/toy_grammar.txt";
const std::string kToyLexicon = std::string(TESSEL_EXAMPLES) + "/toy_lexicon.txt";

// The program runs with the temporary directory as its working directory, so the relative names
// used throughout (project names such as "toy", "eval.json", "gold.txt") all resolve inside it.
RunResult grammarRun(const TempDir& dir, const std::vector<std::string>& args) {
    return testing_support::runIn(dir.path(), TESSEL_GRAMMAR_BIN, args);
}

// Runs tessel_grammar with the text on its standard input.
RunResult grammarRun(const TempDir& dir, const std::vector<std::string>& args, const std::string& input) {
    // The input goes into the file .stdin in the working directory, and sh redirects that file
    // onto the program's standard input; exec replaces the shell, so the status and output
    // returned are those of tessel_grammar itself.
    dir.write(".stdin", input);
    // Inside the -c script, "$0" is the first argument after the script (the binary path) and "$@"
    // stands for the rest, each kept whole even when it contains blanks.
    std::vector<std::string> shellArgs{"-c", "exec \"$0\" \"$@\" < .stdin", TESSEL_GRAMMAR_BIN};
    // Appending the caller's arguments after the binary makes them $1, $2 and so on of the shell
    // script.
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return testing_support::runIn(dir.path(), "/bin/sh", shellArgs);
}

// Converts a grammar and lexicon with tessel_cfg into the subdirectory name of dir.
void convert(const TempDir& dir, const std::string& name, const std::string& grammarFile, const std::string& lexiconFile) {
    // The subdirectory must exist before tessel_cfg runs inside it with -o name, so the converted
    // files land in dir/name (for example small/small.idx, which the generate test reads).
    const RunResult made = testing_support::runIn(dir.path(), "/bin/mkdir", {name});
    // An ASSERT in a void helper only returns from the helper, so the calling test goes on after a
    // failed conversion and reports the later failures as well.
    ASSERT_EQ(made.status, 0);
    const RunResult r = testing_support::runIn(dir.file(name), TESSEL_CFG_BIN, {"-g", grammarFile, "-l", lexiconFile, "-o", name});
    ASSERT_EQ(r.status, 0) << r.err;
}

// The texts are written beside the subdirectory as name.grammar and name.lexicon and then
// converted like the example files.
void convertText(const TempDir& dir, const std::string& name, const std::string& grammarText, const std::string& lexiconText) {
    dir.write(name + ".grammar", grammarText);
    dir.write(name + ".lexicon", lexiconText);
    convert(dir, name, dir.file(name + ".grammar"), dir.file(name + ".lexicon"));
}

// Splits on '\n' with getline, so a final line end adds no empty element, while an empty line
// inside the text gives "" (as in the "0\t" output for a blank input line).
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The fixed -n 400 and --seed 5 make every evaluation sample the same sentences; the scores are
// read back from the JSON file written into dir.
nlohmann::json evalJson(const TempDir& dir, const std::string& target, const std::string& learned) {
    const RunResult r = grammarRun(dir, {"eval", "--target", target, "--learned", learned, "-n", "400", "--seed", "5",
                                         "--json", "eval.json"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("recall"), std::string::npos) << r.out;
    return nlohmann::json::parse(dir.read("eval.json"));
}

TEST(TesselGrammar, AGrammarAgainstItselfAndWithoutOneAlternative) {
    TempDir dir;
    convert(dir, "toy", kToyGrammar, kToyLexicon);
    // A grammar evaluated against itself accepts every sampled sentence both ways, so all three
    // scores are exactly 1.0.
    const nlohmann::json same = evalJson(dir, "toy", "toy");
    EXPECT_EQ(same["recall"], 1.0);
    EXPECT_EQ(same["precision"], 1.0);
    EXPECT_EQ(same["f1"], 1.0);

    // Without "Det Adj N" the smaller grammar misses the target's sentences with adjectives, but
    // everything it says the target says too.
    std::string grammar = testing_support::readFile(kToyGrammar);
    // The line end is part of the dropped text, so the whole alternative line is removed; the
    // ASSERT keeps erase from being called with npos.
    const std::string drop = "Det Adj N\n";
    ASSERT_NE(grammar.find(drop), std::string::npos);
    grammar.erase(grammar.find(drop), drop.size());
    convertText(dir, "smaller", grammar, testing_support::readFile(kToyLexicon));
    const nlohmann::json smaller = evalJson(dir, "toy", "smaller");
    // Recall strictly between 0 and 0.9 shows that only part of the sample is lost: sentences
    // without adjectives are still accepted.
    EXPECT_LT(smaller["recall"].get<double>(), 0.9);
    EXPECT_GT(smaller["recall"].get<double>(), 0.0);
    EXPECT_EQ(smaller["precision"], 1.0);

    // Two learned grammars: a sentence counts when either accepts it.
    const RunResult both = grammarRun(dir, {"eval", "--target", "toy", "--learned", "smaller", "--learned", "toy", "-n",
                                            "200", "--seed", "5", "--json", "both.json"});
    // With 200 sentences and toy among the learned grammars, every target sentence is accepted by
    // at least one of them.
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(nlohmann::json::parse(dir.read("both.json"))["recall"], 1.0);
}

TEST(TesselGrammar, ParseGivesOneAnalysisOfAHandCheckedGrammar) {
    TempDir dir;
    convert(dir, "toy", kToyGrammar, kToyLexicon);
    // One sentence per line; as the expected output shows, a leading "*" and a trailing "#" are
    // not treated as words, an unknown word such as "zebra" rejects the sentence, and an empty
    // line gives "0" with an empty sentence.
    const RunResult r = grammarRun(dir, {"parse", "toy", "--brackets"},
                                   "the big dog sleeps\n* a dog sees the cat #\ndog the sleeps\nthe cat chases a bird\n"
                                   "the dog sleeps zebra\n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Each output line is the acceptance flag, a tab, and either the bracketed analysis or, for a
    // rejected sentence, the words as given.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"1\t[[the big dog] sleeps]", "1\t[[a dog] [sees [the cat]]]",
                                                      "0\tdog the sleeps", "1\t[[the cat] [chases [a bird]]]",
                                                      "0\tthe dog sleeps zebra", "0\t"}));
    // Without --brackets an accepted sentence is printed as plain words, with the trailing "#"
    // removed.
    const RunResult plain = grammarRun(dir, {"parse", "toy"}, "the big dog sleeps #\n");
    EXPECT_EQ(plain.out, "1\tthe big dog sleeps\n");

    // --partial: the rejected ones in brackets too, as the fewest patterns and words that cover them.
    const RunResult partial = grammarRun(dir, {"parse", "toy", "--brackets", "--partial"},
                                         "the big dog sleeps\ndog the sleeps\nthe dog sleeps zebra\nthe dog the cat\n");
    ASSERT_EQ(partial.status, 0) << partial.err;
    EXPECT_EQ(lines(partial.out), (std::vector<std::string>{"1\t[[the big dog] sleeps]", "0\t[dog the sleeps]",
                                                            "0\t[[[the dog] sleeps] zebra]", "0\t[[the dog] [the cat]]"}));
    // --partial without --brackets ends with status 1 and an error message that names the option.
    const RunResult alone = grammarRun(dir, {"parse", "toy", "--partial"}, "the dog\n");
    EXPECT_EQ(alone.status, 1);
    EXPECT_NE(alone.err.find("--partial"), std::string::npos) << alone.err;
}

// An alternative of blanks is an empty pattern; NP and VP recurse on the left.
TEST(TesselGrammar, EmptyAlternativesAndLeftRecursionParse) {
    TempDir dir;
    // Each blank-line-separated block begins with the symbol's name, followed by one alternative
    // per line; the lexicon has one "word Category" pair per line.
    convertText(dir, "g", "SIGMA\nNP VP\n\nNP\nDet N\nNP PP\n\nVP\nV Opt\nVP PP\n\nOpt\n \nAdv\n\nPP\nP NP\n",
                "the Det\ndog N\npark N\nruns V\nquickly Adv\nin P\n");
    const RunResult r = grammarRun(dir, {"parse", "g", "--brackets"},
                                   "the dog runs\nthe dog runs quickly\nthe dog in the park in the park runs\n"
                                   "the dog runs in the park in the park\nthe dog quickly\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], "1\t[[the dog] runs]");
    EXPECT_EQ(out[1], "1\t[[the dog] [runs quickly]]");
    // Left recursion in NP -> NP PP attaches each prepositional phrase to the noun phrase built
    // before it, which is why the brackets nest to the left.
    EXPECT_EQ(out[2], "1\t[[[[the dog] [in [the park]]] [in [the park]]] runs]");
    // Only acceptance is checked here, because each "in the park" can attach either to the VP (VP
    // PP) or to the preceding NP (NP PP).
    EXPECT_EQ(out[3].substr(0, 2), "1\t");
    // There is no verb, so no SIGMA -> NP VP analysis exists.
    EXPECT_EQ(out[4], "0\tthe dog quickly");
}

TEST(TesselGrammar, GenerateIsReproducibleAndBracketsScoreAgainstParses) {
    TempDir dir;
    convert(dir, "small", std::string(TESSEL_EXAMPLES) + "/small_grammar.txt",
            std::string(TESSEL_EXAMPLES) + "/small_lexicon.txt");
    const RunResult a = grammarRun(dir, {"generate", "small", "-n", "200", "--seed", "9", "--brackets"});
    ASSERT_EQ(a.status, 0) << a.err;
    // The generator reports its retry count on standard error, and the small grammar needs none.
    EXPECT_NE(a.err.find("Retries: 0"), std::string::npos) << a.err;
    // The same grammar reached through its converted index file, with the same seed, must give
    // byte-identical output; a different seed (next line) must not.
    const RunResult b = grammarRun(dir, {"generate", "--index", "small/small.idx", "-n", "200", "--seed", "9", "--brackets"});
    EXPECT_EQ(a.out, b.out);
    const RunResult c = grammarRun(dir, {"generate", "small", "-n", "200", "--seed", "10", "--brackets"});
    EXPECT_NE(a.out, c.out);

    std::string sentences, gold;
    for (const std::string& line : lines(a.out)) {
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        // Each generated line is "sentence<TAB>brackets"; the sentence gets " #" appended so it
        // has the same shape as the parse inputs above.
        sentences += line.substr(0, tab) + " #\n";
        gold += line.substr(tab + 1) + "\n";
        EXPECT_EQ(line[tab + 1], '[');
    }
    EXPECT_EQ(lines(gold).size(), 200u);
    dir.write("gold.txt", gold);
    // The small grammar is unambiguous: its parses are its gold brackets.
    const RunResult parsed = grammarRun(dir, {"parse", "small", "--brackets"}, sentences);
    ASSERT_EQ(parsed.status, 0);
    dir.write("test.txt", parsed.out);
    // Scores the parser's output against the generator's brackets; the report also includes a
    // right-branching baseline, whose F1 is expected to be below 1.
    const RunResult scored = grammarRun(dir, {"brackets", "--gold", "gold.txt", "--test", "test.txt", "--json", "b.json"});
    ASSERT_EQ(scored.status, 0) << scored.err;
    EXPECT_NE(scored.out.find("right-branching"), std::string::npos) << scored.out;
    const auto json = nlohmann::json::parse(dir.read("b.json"));
    EXPECT_EQ(json["f1"], 1.0);
    EXPECT_EQ(json["sentences"], 200);
    EXPECT_GT(json["gold"].get<long>(), 0);
    EXPECT_LT(json["rightBranching"]["f1"].get<double>(), 1.0);
}

}  // namespace
