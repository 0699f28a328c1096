// tessel_grammar on an output of several learners: the learners read as one grammar. The learners
// here are projects of tessel_cfg, marked as outputs of tessel_learn, so that what each accepts
// is known by hand.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using testing_support::RunResult;
using testing_support::TempDir;

RunResult grammarRun(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "") {
    dir.write(".stdin", input);
    std::vector<std::string> shellArgs{"-c", "exec \"$0\" \"$@\" < .stdin", TESSEL_GRAMMAR_BIN};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return testing_support::runIn(dir.path(), "/bin/sh", shellArgs);
}

// A learner directory OUT/NAME converted from the grammar text.
void learner(const TempDir& dir, const std::string& name, const std::string& grammarText) {
    dir.write(name + ".grammar", grammarText);
    dir.write(name + ".lexicon", "a A\nb B\nc C\n");
    ASSERT_EQ(testing_support::runIn(dir.path(), "/bin/mkdir", {"-p", "out/" + name}).status, 0);
    const RunResult r = testing_support::runIn(dir.file("out/" + name), TESSEL_CFG_BIN,
                                               {"-g", dir.file(name + ".grammar"), "-l", dir.file(name + ".lexicon"), "-o", "g"});
    ASSERT_EQ(r.status, 0) << r.err;
    dir.write("out/" + name + "/summary.json", "{\n  \"program\": \"tessel_learn\"\n}\n");
}

// Learner 1 reads "a b c" deeply, as [a [b c]] under two more levels, and accepts "c a";
// learner 2 reads it flat, as [[a b] c], and accepts "c b".
void twoLearners(const TempDir& dir, bool deepFirst) {
    const std::string deep = "SIGMA\na Y\nc a\n\nY\nZ\n\nZ\nW\n\nW\nb c\n";
    const std::string flat = "SIGMA\nX c\nc b\n\nX\na b\n";
    learner(dir, "learner-1", deepFirst ? deep : flat);
    learner(dir, "learner-2", deepFirst ? flat : deep);
    dir.write("out/summary.json",
              "{\n  \"program\": \"tessel_learn\",\n  \"learners\": [{\"directory\": \"learner-1\"}, "
              "{\"directory\": \"learner-2\"}]\n}\n");
}

}  // namespace

TEST(TesselGrammarLearners, AcceptWhatAnyLearnerAcceptsAndBracketWithTheFewestNodes) {
    for (bool deepFirst : {true, false}) {
        SCOPED_TRACE(deepFirst);
        TempDir dir;
        twoLearners(dir, deepFirst);
        const RunResult parsed = grammarRun(dir, {"parse", "out"}, "a b c\nc a\nc b\nb a\n");
        ASSERT_EQ(parsed.status, 0) << parsed.err;
        EXPECT_EQ(parsed.out, "1\ta b c\n1\tc a\n1\tc b\n0\tb a\n");
        // Each learner alone accepts only its own sentence.
        EXPECT_EQ(grammarRun(dir, {"parse", "out/learner-1"}, "c a\nc b\n").out,
                  deepFirst ? "1\tc a\n0\tc b\n" : "0\tc a\n1\tc b\n");
        // The flat analysis has fewer nodes, whichever learner holds it.
        const RunResult bracketed = grammarRun(dir, {"parse", "out", "--brackets"}, "a b c\n");
        EXPECT_EQ(bracketed.out, "1\t[[a b] c]\n");

        // generate draws the learner of each sentence: both learners' sentences come out.
        const RunResult generated = grammarRun(dir, {"generate", "out", "-n", "60", "--seed", "3"});
        ASSERT_EQ(generated.status, 0) << generated.err;
        for (const char* sentence : {"a b c\n", "c a\n", "c b\n"})
            EXPECT_NE(generated.out.find(sentence), std::string::npos) << sentence;

        // eval of a learner against the whole: the whole accepts everything either learner makes.
        const RunResult eval = grammarRun(dir, {"eval", "--target", "out", "--learned", "out/learner-1", "-n", "200",
                                                "--seed", "1"});
        ASSERT_EQ(eval.status, 0) << eval.err;
        EXPECT_NE(eval.out.find("precision  1.0000"), std::string::npos) << eval.out;
        EXPECT_EQ(eval.out.find("recall     1.0000"), std::string::npos) << eval.out;

        // --project names the project as PROJECT does; both at once are refused.
        EXPECT_EQ(grammarRun(dir, {"generate", "--project", "out", "-n", "60", "--seed", "3"}).out, generated.out);
        const RunResult both = grammarRun(dir, {"parse", "out", "--project", "out"}, "a b c\n");
        EXPECT_EQ(both.status, 1);
        EXPECT_NE(both.err.find("either as PROJECT or with --project"), std::string::npos) << both.err;

        // The CFG export is the union, each learner's symbols named apart.
        const RunResult cfg = grammarRun(dir, {"export", "out", "--cfg"});
        ASSERT_EQ(cfg.status, 0) << cfg.err;
        EXPECT_EQ(cfg.out.rfind("START -> L1_START | L2_START\n", 0), 0u) << cfg.out;
        const RunResult json = grammarRun(dir, {"export", "out", "--json"});
        EXPECT_NE(json.out.find("\"learners\""), std::string::npos);
        const RunResult dot = grammarRun(dir, {"export", "out", "--dot"});
        EXPECT_NE(dot.out.find("subgraph cluster_L2_"), std::string::npos);
    }
}
