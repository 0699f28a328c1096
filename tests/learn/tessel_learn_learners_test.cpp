// Several learners: tessel_learn --learners and --combine, run for real on a small generated
// project, and the output read back by tessel_grammar.
#include "LearnRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

using namespace testing_support;
using learn_test::Learner;

namespace fs = std::filesystem;

namespace {

// Runs the tessel_learn binary with its working directory set to cwd and returns the exit status
// with the captured output and error text. Every test passes a directory that must stay empty.
RunResult learn(const std::string& cwd, const std::vector<std::string>& args) {
    return runIn(cwd, TESSEL_LEARN_BIN, args);
}

// Reads the summary.json of an output directory. Each learner-k subdirectory of an output with
// several learners has its own, and the tests read those the same way.
nlohmann::json summaryOf(const std::string& output) { return nlohmann::json::parse(readFile(output + "/summary.json")); }

// Takes the left vector by value, so concatenating copies it and leaves the caller's vectors
// untouched. This is how per-run switches get appended to Project::input().
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The files that make a learned project; equal files mean the same learning.
const char* const kLearned[] = {"patterns.dat", "graph.dat", "s.idx"};

// Compares only the three learned files, byte for byte. Logs and summary.json are left out because
// they can differ between equal runs; summary.json, for one, records the output directory's name.
void expectSameLearning(const std::string& a, const std::string& b) {
    for (const char* name : kLearned)
        EXPECT_TRUE(readFile(a + "/" + name) == readFile(b + "/" + name)) << a << " and " << b << " differ in " << name;
}

// Builds a generated corpus into a project in data, with a separate empty cwd. Outputs are written
// under data, so cwd can be checked empty after every run.
struct Project {
    // The defaults give 400 sentences from seed 1. The second project in the combine test uses
    // another count and seed precisely so that its graph file differs.
    explicit Project(int sentences = 400, std::uint64_t seed = 1) {
        learn_test::makeProject(data.path(), learn_test::generateCorpus(sentences, seed));
    }
    TempDir data, cwd;
    std::string in(const std::string& name) const { return data.file(name); }
    // Switches that learn patterns from a few hundred sentences.
    std::vector<std::string> input() const {
        // Uses a window of 5 and a significance of 0.99, looser than the defaults. Under the
        // default significance the other suite needs about 2000 sentences before a pattern is
        // accepted; these settings let 400 sentences yield patterns.
        return {"--index", in("s.idx"), "--graph", in("s.grp"), "--window-length", "5", "--min-significance", "0.99"};
    }
};

}  // namespace

// Runs three learners with one job and again with three jobs, plus one plain run with seed 6. It
// checks that the job count changes nothing a learner learns, and that learner 2 equals that plain
// run.
TEST(SeveralLearners, AreTheirPlainRunsWhateverTheJobsAndContinueTogether) {
    Project p;
    // With --learners 3 and --seed 5, the run writes learner-1 to learner-3 under the output
    // directory. The test expects --jobs to affect only how the learners are scheduled, never
    // their results.
    RunResult one = learn(p.cwd.path(), p.input() + std::vector<std::string>{"--learners", "3", "--jobs", "1", "--seed",
                                                                            "5", "--output", p.in("j1"), "--quiet"});
    ASSERT_EQ(one.status, 0) << one.err;
    RunResult three = learn(p.cwd.path(), p.input() + std::vector<std::string>{"--learners", "3", "--jobs", "3", "--seed",
                                                                              "5", "--output", p.in("j3"), "--quiet"});
    ASSERT_EQ(three.status, 0) << three.err;
    // The plain run asks for --order shuffle explicitly, because each learner's own summary
    // records shuffle order (checked below). Only a shuffled plain run can therefore match a
    // learner.
    ASSERT_EQ(learn(p.cwd.path(), p.input() + std::vector<std::string>{"--order", "shuffle", "--seed", "6", "--quiet",
                                                                        "--output", p.in("plain6")})
                  .status,
              0);
    // After three successful runs, nothing has been written into the working directory.
    EXPECT_TRUE(p.cwd.list().empty());

    const nlohmann::json s = summaryOf(p.in("j1"));
    EXPECT_EQ(s["program"], "tessel_learn");
    ASSERT_EQ(s["learners"].size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "learner-" + std::to_string(k);
        EXPECT_EQ(s["learners"][k - 1]["directory"], name);
        // Seeds count upward from the given one. With --seed 5, learner k gets seed 4 + k, so
        // learners 1, 2 and 3 use 5, 6 and 7.
        EXPECT_EQ(s["learners"][k - 1]["seed"], 4 + k);
        EXPECT_EQ(summaryOf(p.in("j1/" + name))["driver"]["order"], "shuffle");
        expectSameLearning(p.in("j1/" + name), p.in("j3/" + name));
    }
    // Learner k is the plain run with seed S+k-1.
    expectSameLearning(p.in("j1/learner-2"), p.in("plain6"));
    // The learners learned different things (else combining them would be pointless).
    EXPECT_NE(readFile(p.in("j1/learner-1/patterns.dat")), readFile(p.in("j1/learner-2/patterns.dat")));

    // --project of an output of several continues each learner from its own store.
    RunResult more = learn(p.cwd.path(), {"--project", p.in("j1"), "--output", p.in("more"), "--quiet"});
    // Continuing an output of three learners with --project again writes three learners.
    ASSERT_EQ(more.status, 0) << more.err;
    const nlohmann::json m = summaryOf(p.in("more"));
    ASSERT_EQ(m["learners"].size(), 3u);
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "learner-" + std::to_string(k);
        // Each continued learner starts from exactly the pattern count its source learner ended
        // with.
        EXPECT_EQ(summaryOf(p.in("more/" + name))["initial"]["patterns"],
                  summaryOf(p.in("j1/" + name))["final"]["patterns"]);
    }
    // Asking for a different learner count than the project holds is refused with exit 1, and the
    // message names the count found, 3.
    RunResult wrong = learn(p.cwd.path(), {"--project", p.in("j1"), "--output", p.in("x"), "--learners", "2"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("holds 3 learners"), std::string::npos) << wrong.err;

    // tessel_grammar reads the output as one grammar.
    RunResult parsed = runIn(p.cwd.path(), TESSEL_GRAMMAR_BIN, {"generate", p.in("j1"), "-n", "20", "--seed", "1"});
    // tessel_grammar generate takes the whole directory of several learners as its input.
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_TRUE(p.cwd.list().empty());
}

// The default mode is generalise; literal is a mode of its own.
TEST(SeveralLearners, ModeGeneraliseIsTheDefaultAndLiteralItsOwn) {
    Project p;
    // This run gives no --mode at all, so "a" shows what the default does.
    ASSERT_EQ(learn(p.cwd.path(), p.input() + std::vector<std::string>{"--quiet", "--output", p.in("a")}).status, 0);
    ASSERT_EQ(learn(p.cwd.path(), p.input() + std::vector<std::string>{"--quiet", "--mode", "generalise", "--output",
                                                                        p.in("b")})
                  .status,
              0);
    ASSERT_EQ(learn(p.cwd.path(), p.input() + std::vector<std::string>{"--quiet", "--mode", "literal", "--output",
                                                                        p.in("lit")})
                  .status,
              0);
    // "a" and "b" are equal, which proves that generalise is what runs when --mode is absent.
    expectSameLearning(p.in("a"), p.in("b"));
    EXPECT_EQ(summaryOf(p.in("a"))["mode"], "generalise");
    EXPECT_EQ(summaryOf(p.in("lit"))["mode"], "literal");
    // Literal learns a different graph from the default mode.
    EXPECT_NE(readFile(p.in("lit") + "/graph.dat"), readFile(p.in("a") + "/graph.dat"));
    // An unknown mode value is refused, and the message names the switch.
    RunResult bad = learn(p.cwd.path(), p.input() + std::vector<std::string>{"--mode", "clever", "--output", p.in("c")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--mode"), std::string::npos) << bad.err;
    // A seed that does not fit 64 bits, or has a sign, is refused rather than wrapped.
    for (const char* seed : {"18446744073709551616", "-1", "1e3"}) {
        RunResult r = learn(p.cwd.path(), p.input() + std::vector<std::string>{"--seed", seed, "--output", p.in("c")});
        EXPECT_EQ(r.status, 1) << seed;
        EXPECT_NE(r.err.find("--seed: must be a whole number"), std::string::npos) << r.err;
    }
    // --help needs no input switches, and its text lists the --mode switch and the literal value.
    RunResult help = learn(p.cwd.path(), {"--help"});
    EXPECT_NE(help.out.find("--mode"), std::string::npos);
    EXPECT_NE(help.out.find("literal"), std::string::npos);
}

// --mode generalise learns otherwise than literal, repeats itself byte for byte, runs with
// several learners, and records its switches; --class-cosine, --class-sides, --expand-cosine, --final-share,
// --unit-cosine and --unit-rounds belong to it alone.
TEST(SeveralLearners, ModeGeneraliseIsItsOwnAndRepeatsItself) {
    Project p(2000);  // enough sentences for classes that the mode narrows
    // Sets only class-cosine, to 0.9. The other generalise switches keep their defaults, which the
    // summary checks below read back.
    const std::vector<std::string> generalise = {"--quiet", "--mode", "generalise", "--class-cosine", "0.9"};
    ASSERT_EQ(learn(p.cwd.path(), p.input() + std::vector<std::string>{"--quiet", "--mode", "literal", "--output",
                                                                        p.in("lit")})
                  .status,
              0);
    ASSERT_EQ(learn(p.cwd.path(), p.input() + generalise + std::vector<std::string>{"--output", p.in("a")}).status, 0);
    ASSERT_EQ(learn(p.cwd.path(), p.input() + generalise + std::vector<std::string>{"--output", p.in("b")}).status, 0);
    // Two identical generalise runs must give identical learned files, so this mode repeats itself
    // byte for byte.
    expectSameLearning(p.in("a"), p.in("b"));
    EXPECT_NE(readFile(p.in("lit") + "/patterns.dat"), readFile(p.in("a") + "/patterns.dat"));
    const nlohmann::json summary = summaryOf(p.in("a"));
    EXPECT_EQ(summary["mode"], "generalise");
    // The summary records the class-cosine given on the command line. It also records the defaults
    // of the switches left alone: class-sides both, expand-cosine 0.95, final-share 0, unit-cosine
    // 0.95 and unit-rounds 4.
    EXPECT_EQ(summary["parameters"]["class-cosine"], 0.9);
    EXPECT_EQ(summary["parameters"]["class-sides"], "both");
    EXPECT_EQ(summary["parameters"]["expand-cosine"], 0.95);
    EXPECT_EQ(summary["parameters"]["final-share"], 0.0);
    EXPECT_EQ(summary["parameters"]["unit-cosine"], 0.95);
    EXPECT_EQ(summary["parameters"]["unit-rounds"], 4);
    // The top level was grouped, and the trails went through the new classes: the learned graph
    // differs from the one learned with the grouping off.
    EXPECT_GT(summary["unit_classes"].get<long>(), 0);
    // No --epochs is given, so there is one epoch, and its unit_classes count equals the run's
    // total.
    EXPECT_EQ(summary["epochs"][0]["unit_classes"], summary["unit_classes"]);
    // A unit-cosine of 0 turns the top-level grouping off. The run then has no unit classes and
    // learns a different graph, which shows that the grouping changes the trails.
    ASSERT_EQ(learn(p.cwd.path(), p.input() + generalise +
                                      std::vector<std::string>{"--unit-cosine", "0", "--output", p.in("flat")})
                  .status,
              0);
    EXPECT_EQ(summaryOf(p.in("flat"))["unit_classes"], 0);
    EXPECT_NE(readFile(p.in("flat") + "/graph.dat"), readFile(p.in("a") + "/graph.dat"));
    // A literal summary carries neither the generalise parameters nor a unit_classes count.
    EXPECT_FALSE(summaryOf(p.in("lit"))["parameters"].contains("class-cosine"));
    EXPECT_FALSE(summaryOf(p.in("lit")).contains("unit_classes"));

    ASSERT_EQ(learn(p.cwd.path(), p.input() + generalise +
                                      std::vector<std::string>{"--learners", "2", "--jobs", "2", "--output", p.in("two")})
                  .status,
              0);
    // The mode is passed down to each learner and recorded in that learner's own summary.
    EXPECT_EQ(summaryOf(p.in("two") + "/learner-1")["mode"], "generalise");

    // Each generalise-only switch combined with --mode literal is refused with a message naming
    // that switch, and no output directory c appears.
    for (const std::vector<std::string>& only :
         {std::vector<std::string>{"--class-cosine", "0.8"}, {"--class-sides", "mean"}, {"--expand-cosine", "0.9"}, {"--final-share", "0.1"},
          {"--unit-cosine", "0.9"},
          {"--unit-rounds", "2"}}) {
        RunResult bad =
            learn(p.cwd.path(), p.input() + only + std::vector<std::string>{"--mode", "literal", "--output", p.in("c")});
        EXPECT_EQ(bad.status, 1) << only[0];
        EXPECT_NE(bad.err.find(only[0] + ": applies to --mode generalise only"), std::string::npos) << bad.err;
        EXPECT_FALSE(fs::exists(p.in("c")));
    }
}

// Three plain shuffled runs with seeds 5, 6 and 7 must equal one run with --learners 3 and seed 5,
// since learner k takes seed 4 + k.
TEST(SeveralLearners, CombineTakesRunsOnTheSameInputAndRefusesOthers) {
    Project p;
    for (const char* seed : {"5", "6", "7"})
        ASSERT_EQ(learn(p.cwd.path(), p.input() + std::vector<std::string>{"--order", "shuffle", "--seed", seed,
                                                                            "--quiet", "--output", p.in(std::string("r") + seed)})
                      .status,
                  0);
    ASSERT_EQ(learn(p.cwd.path(), p.input() + std::vector<std::string>{"--learners", "3", "--seed", "5", "--quiet",
                                                                        "--output", p.in("together")})
                  .status,
              0);
    // --combine takes the runs in the order given. Learner k of the result records the directory
    // it came from: r5 for k = 1 and r7 for k = 3.
    RunResult c = learn(p.cwd.path(), {"--combine", p.in("r5"), p.in("r6"), p.in("r7"), "--output", p.in("combined")});
    ASSERT_EQ(c.status, 0) << c.err;
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "learner-" + std::to_string(k);
        expectSameLearning(p.in("combined/" + name), p.in("together/" + name));
        EXPECT_EQ(summaryOf(p.in("combined"))["learners"][k - 1]["source"], p.in("r" + std::to_string(4 + k)));
    }
    // An output of several combines with a plain run: its learners come first.
    RunResult four = learn(p.cwd.path(), {"--combine", p.in("together"), p.in("combined/learner-1"), "--output", p.in("four")});
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_EQ(summaryOf(p.in("four"))["learners"].size(), 4u);

    // Refusals: each names what is wrong, and nothing is written.
    Project other(300, 2);
    ASSERT_EQ(learn(other.cwd.path(), other.input() + std::vector<std::string>{"--quiet", "--output", other.in("o")}).status, 0);
    // notes is a directory that holds a file but is not an output of tessel_learn.
    fs::create_directory(p.in("notes"));
    p.data.write("notes/readme.txt", "mine");
    // broken is a copy of a three-learner output with learner-2 removed.
    fs::copy(p.in("together"), p.in("broken"), fs::copy_options::recursive);
    fs::remove_all(p.in("broken/learner-2"));
    struct Case {
        std::vector<std::string> dirs;
        std::string message;
    } cases[] = {
        {{p.in("r5"), other.in("o")}, "learned from another input than " + p.in("r5") + " (the graph file differs)"},
        {{p.in("r5"), p.in("missing")}, p.in("missing") + ": no such directory"},
        {{p.in("r5"), p.in("notes")}, p.in("notes") + ": not an output of tessel_learn"},
        {{p.in("broken"), p.in("r5")}, "the learner directory learner-2 is missing"},
        {{p.in("r5"), p.in("r5")}, "is named twice"},
    };
    // Each refusal exits 1 with its own message and leaves no refused directory behind.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        RunResult r = learn(p.cwd.path(), std::vector<std::string>{"--combine"} + k.dirs +
                                              std::vector<std::string>{"--output", p.in("refused")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(p.in("refused")));
    }
    // Writing the combination over one of its own inputs is refused.
    RunResult self = learn(p.cwd.path(), {"--combine", p.in("r5"), p.in("r6"), "--output", p.in("r6")});
    EXPECT_EQ(self.status, 1);
    // A broken output of several is refused by the programs that read it, naming the learner.
    RunResult parse = runIn(p.cwd.path(), TESSEL_GRAMMAR_BIN, {"generate", p.in("broken"), "-n", "1", "--seed", "1"});
    EXPECT_EQ(parse.status, 1);
    EXPECT_NE(parse.err.find("learner-2 is missing"), std::string::npos) << parse.err;
    RunResult cont = learn(p.cwd.path(), {"--project", p.in("broken"), "--output", p.in("refused")});
    EXPECT_EQ(cont.status, 1);
    EXPECT_NE(cont.err.find("learner-2 is missing"), std::string::npos) << cont.err;
    EXPECT_TRUE(p.cwd.list().empty());
}

TEST(SeveralLearners, AnInterruptedRunSavesTheLearnersAsFarAsTheyGot) {
    // 8000 sentences from seed 3 keep learning busy long enough for the signal to arrive mid-run.
    Project p(8000, 3);
    Learner run(p.cwd.path(), {"--index", p.in("s.idx"), "--graph", p.in("s.grp"), "--output", p.in("out"),
                               "--learners", "3", "--jobs", "2", "--epochs", "3"});
    // Waits for the progress line saying learner 2 has started, then gives it 300 ms so it has
    // learned something to save.
    ASSERT_TRUE(run.waitFor("learner-2 of 3 started")) << run.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.signal(SIGINT);
    // An interrupt saves the work and ends with status 130, the same status the single-run tests
    // expect.
    EXPECT_EQ(run.finish(), 130) << run.err();
    EXPECT_NE(run.err().find("SIGINT received"), std::string::npos) << run.err();
    const nlohmann::json s = summaryOf(p.in("out"));
    EXPECT_EQ(s["exit_reason"], "interrupted");
    // requested keeps the asked-for count of 3, while learners lists only the 2 that were saved.
    EXPECT_EQ(s["requested"], 3);
    // The two that ran are saved; the third never started.
    ASSERT_EQ(s["learners"].size(), 2u);
    for (int k = 1; k <= 2; ++k) {
        const nlohmann::json l = summaryOf(p.in("out/learner-" + std::to_string(k)));
        EXPECT_EQ(l["exit_reason"], "interrupted") << k;
    }
    // The third learner never started, so it has no directory.
    EXPECT_FALSE(fs::exists(p.in("out/learner-3")));
    // It loads as one grammar.
    RunResult generated = runIn(p.cwd.path(), TESSEL_GRAMMAR_BIN, {"generate", p.in("out"), "-n", "5", "--seed", "1"});
    // A partial output holding two learners still loads as one grammar.
    EXPECT_EQ(generated.status, 0) << generated.err;
    EXPECT_TRUE(p.cwd.list().empty());
}
