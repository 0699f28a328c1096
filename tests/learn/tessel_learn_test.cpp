// Runs the real tessel_learn on projects that the real tessel (and tessel_cfg) made from small
// generated inputs, always from a working directory of its own that must stay empty.
#include "LearnRun.h"
#include "TempDir.h"

#include "patterns/PatternAcquisition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

using namespace testing_support;
using learn_test::Learner;

namespace fs = std::filesystem;

namespace {

// Runs the binary with cwd as its working directory and returns the exit status with the captured
// output and error text.
RunResult learn(const std::string& cwd, const std::vector<std::string>& args) {
    return runIn(cwd, TESSEL_LEARN_BIN, args);
}

// The exact, sorted list of files in a finished single-learner output. listDir sorts too, so any
// file added to or missing from the output fails the comparison.
const std::vector<std::string> kProjectFiles = {"console.log",        "graph.dat",          "learning.log",
                                                "patterns.dat",       "patterns.txt",       "project.deserialized.log",
                                                "project.serialized.log", "report.forest.txt", "report.sgraph.txt",
                                                "report.txt",         "report.vp.txt",      "s.idx",
                                                "summary.json",       "trails.log"};

// Directory iteration order is unspecified, so the names are sorted before being compared with
// sorted lists such as kProjectFiles.
std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

nlohmann::json summaryOf(const std::string& output) {
    return nlohmann::json::parse(readFile(output + "/summary.json"));
}

// Opens the project as the engine's callers do (graph.dat, the index, patterns.dat of the
// working directory) in a copy of the directory, and returns the number of patterns and classes.
std::pair<long, long> loadProject(const std::string& output, const std::string& index) {
    // Loading happens in a temporary copy, so anything the engine writes while loading lands there
    // and not in the output under test.
    TempDir copy;
    for (const auto& name : listDir(output)) fs::copy_file(output + "/" + name, copy.file(name));
    const std::string previous = fs::current_path().string();
    // The engine opens its files from the working directory, so the whole test process moves into
    // the copy and moves back afterwards.
    if (::chdir(copy.path().c_str()) != 0) throw std::runtime_error("chdir");
    std::pair<long, long> counts;
    // The engine prints while loading. Capturing stdout keeps that text out of the test log, and
    // the captured text is then thrown away.
    testing::internal::CaptureStdout();
    {
        // index is a name relative to the copy, such as "s.idx", which the chdir above makes it
        // resolve.
        PatternAcquisition project(index, "", "reload");
        counts = {static_cast<long>(project.patterns.byId.size()), static_cast<long>(project.patterns.classes.size())};
    }
    testing::internal::GetCapturedStdout();
    if (::chdir(previous.c_str()) != 0) throw std::runtime_error("chdir");
    return counts;
}

// A project of the generated corpus in its own directory, and an empty working directory.
struct Fixture {
    // The seed is always 1, so two fixtures of the same size hold the same corpus.
    explicit Fixture(int sentences = 400) {
        learn_test::makeProject(data.path(), learn_test::generateCorpus(sentences, 1));
    }
    TempDir data;  // corpus.txt, s.idx, s.grp; the outputs go here too
    TempDir cwd;   // the working directory of every run; nothing may land in it
    std::string in(const std::string& name) const { return data.file(name); }
    // Passes only the index and the graph, so every learning parameter stays at its default; the
    // learners suite, by contrast, loosens them.
    std::vector<std::string> input() const { return {"--index", in("s.idx"), "--graph", in("s.grp")}; }
};

// Takes the left vector by value, so joining switch lists leaves the caller's vectors unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(TesselLearn, LearnsAProjectThatOpensAgain) {
    // Under the default significance this grammar needs some two thousand sentences before a
    // pattern is accepted.
    Fixture f(2000);
    const std::string out = f.in("out");
    RunResult r = learn(f.cwd.path(), f.input() + std::vector<std::string>{"--output", out, "--epochs", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The output holds exactly the fourteen files listed in kProjectFiles.
    EXPECT_EQ(listDir(out), kProjectFiles);
    EXPECT_TRUE(f.cwd.list().empty()) << "the working directory was written to";
    // Beside the inputs made by makeProject, only out appeared, so no temporary files were left
    // next to the output.
    EXPECT_EQ(listDir(f.data.path()), (std::vector<std::string>{"corpus.txt", "out", "s.grp", "s.idx"}));
    // The index is copied into the output unchanged.
    EXPECT_EQ(readFile(out + "/s.idx"), f.data.read("s.idx"));

    // The parameters at the start, the counts, the patterns and the place at the end.
    EXPECT_NE(r.out.find("Context window-length: 6\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("First learned patterns:\n  P"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Project: " + out + " "), std::string::npos) << r.out;

    const nlohmann::json s = summaryOf(out);
    EXPECT_EQ(s["program"], "tessel_learn");
    // 6 is the default window length, since the fixture passes none; the console line above shows
    // the same value.
    EXPECT_EQ(s["parameters"]["window-length"], 6);
    // The graph holds one trail per generated sentence, 2000 here, and the first epoch walks all
    // of them.
    EXPECT_EQ(s["trails_in_graph"], 2000);
    ASSERT_GE(s["epochs"].size(), 1u);
    EXPECT_EQ(s["epochs"][0]["trails"], 2000);
    const long patterns = s["final"]["patterns"], classes = s["final"]["classes"];
    EXPECT_GT(patterns, 0);
    // Learning may stop after the first epoch if it converges, which is why only one epoch is
    // required above.
    EXPECT_TRUE(s["exit_reason"] == "epochs" || s["exit_reason"] == "converged") << s["exit_reason"];

    // The project load reads it back, and so does tessel_learn.
    EXPECT_EQ(loadProject(out, "s.idx"), std::make_pair(patterns, classes));
    const std::string again = f.in("again");
    // A continuation starts from the learned patterns and can only add to them. With --quiet it
    // writes nothing at all to stderr.
    RunResult r2 = learn(f.cwd.path(), {"--project", out, "--output", again, "--quiet"});
    ASSERT_EQ(r2.status, 0) << r2.err;
    EXPECT_EQ(r2.err, "");
    EXPECT_EQ(summaryOf(again)["initial"]["patterns"], patterns);
    EXPECT_GE(summaryOf(again)["final"]["patterns"].get<long>(), patterns);
    EXPECT_TRUE(f.cwd.list().empty());

    // patterns.txt spells every pattern in words.
    const std::string list = readFile(out + "/patterns.txt");
    // patterns.txt holds one line per pattern, so its count of line ends equals the pattern count.
    EXPECT_EQ(static_cast<long>(std::count(list.begin(), list.end(), '\n')), patterns);
}

TEST(TesselLearn, RepeatRunsAreByteIdentical) {
    Fixture f;
    // With a fixed shuffle seed, two runs must agree. Binary and report files must match byte for
    // byte.
    const std::vector<std::string> args = f.input() + std::vector<std::string>{"--epochs", "2", "--order", "shuffle",
                                                                               "--seed", "7", "--quiet"};
    ASSERT_EQ(learn(f.cwd.path(), args + std::vector<std::string>{"--output", f.in("a")}).status, 0);
    ASSERT_EQ(learn(f.cwd.path(), args + std::vector<std::string>{"--output", f.in("b")}).status, 0);
    for (const char* name : {"patterns.dat", "graph.dat", "s.idx", "patterns.txt", "report.forest.txt",
                             "report.vp.txt", "report.sgraph.txt"})
        EXPECT_TRUE(readFile(f.in("a/") + name) == readFile(f.in("b/") + name)) << name;
    // These logs carry timestamps, so they are compared only after withoutTimestamps removes those
    // lines.
    for (const char* name : {"learning.log", "trails.log", "console.log", "report.txt", "project.serialized.log"})
        EXPECT_EQ(learn_test::withoutTimestamps(readFile(f.in("a/") + name)),
                  learn_test::withoutTimestamps(readFile(f.in("b/") + name)))
            << name;

    // Another seed walks the trails in another order.
    ASSERT_EQ(learn(f.cwd.path(), f.input() + std::vector<std::string>{"--order", "shuffle", "--seed", "8", "--quiet",
                                                                        "--output", f.in("c")})
                  .status,
              0);
    // Seed 8 changes the order in which trails are walked, and this already shows within the first
    // 300 characters of trails.log.
    EXPECT_NE(readFile(f.in("a/trails.log")).substr(0, 300), readFile(f.in("c/trails.log")).substr(0, 300));
    EXPECT_TRUE(f.cwd.list().empty());
}

TEST(TesselLearn, ReadsProjectsOfTesselCfgWithTheirPatterns) {
    TempDir data, cwd;
    // tessel_cfg builds a project from the toy grammar and lexicon into data, under the name toy.
    RunResult cfg = runIn(data.path(), TESSEL_CFG_BIN,
                          {"-g", std::string(TESSEL_EXAMPLES) + "/toy_grammar.txt", "-l",
                           std::string(TESSEL_EXAMPLES) + "/toy_lexicon.txt", "-o", "toy"});
    ASSERT_EQ(cfg.status, 0) << cfg.err;
    // --project finds the index by itself, and the output keeps the index's own name, toy.idx.
    RunResult r = learn(cwd.path(), {"--project", data.path(), "--output", data.file("out"), "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json s = summaryOf(data.file("out"));
    EXPECT_EQ(s["trails_in_graph"], 9);
    // The project comes with patterns, so learning starts from more than none, and the summary
    // records the patterns file that was read.
    EXPECT_GT(s["initial"]["patterns"].get<long>(), 0);
    EXPECT_EQ(s["input"]["patterns"], data.file("patterns.dat"));
    EXPECT_TRUE(fs::exists(data.file("out/toy.idx")));
    EXPECT_TRUE(cwd.list().empty());
}

TEST(TesselLearn, TrailRangeAndNoRewire) {
    Fixture f;
    // --trails 101:150 counts both ends, so 150 - 101 + 1 = 50 trails are searched; the summary
    // shows this as search_paths.
    RunResult r = learn(f.cwd.path(), f.input() + std::vector<std::string>{"--output", f.in("out"), "--trails",
                                                                            "101:150", "--no-rewire", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json s = summaryOf(f.in("out"));
    EXPECT_EQ(s["search_paths"], 50);
    EXPECT_EQ(s["epochs"][0]["trails"], 50);
    EXPECT_EQ(s["driver"]["rewire"], false);
    EXPECT_EQ(s["driver"]["trails"], "101:150");
    // Without rewiring the graph keeps its edges: only loops and trail edges, no pattern edges.
    const std::string graph = readFile(f.in("out/graph.dat"));
    EXPECT_EQ(graph.find(" -"), std::string::npos);
}

// An output directory whose name is not UTF-8 still gets its project and a summary.json that is
// valid JSON, the byte shown as U+FFFD (writing the summary failed and the learned project was lost).
TEST(TesselLearn, OutputDirectoryNamedInLatin1) {
    // 100 sentences are enough, because only the writing of the output is under test.
    Fixture f(100);
    const std::string out = f.in("out\xE9");
    RunResult r = learn(f.cwd.path(), f.input() + std::vector<std::string>{"--output", out, "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Every project file lands in the directory with the non-UTF-8 name; only the name recorded in
    // summary.json is replaced.
    EXPECT_EQ(listDir(out), kProjectFiles);
    EXPECT_EQ(summaryOf(out)["output"], f.in("out\xEF\xBF\xBD"));
}

TEST(TesselLearn, ProgressIsOneRedrawnLineOnATerminalAndPlainLinesOnAPipe) {
    Fixture f;
    {
        // This run's stderr goes to a pipe. The run below passes true and gets a terminal instead,
        // which is the contrast the test's name describes.
        Learner pipe(f.cwd.path(), f.input() + std::vector<std::string>{"--output", f.in("p")});
        ASSERT_EQ(pipe.finish(), 0) << pipe.err();
        // The first line says where the run works and how a killed one goes on; the progress follows.
        ASSERT_EQ(pipe.err().rfind("tessel_learn: working in ", 0), 0u) << pipe.err();
        EXPECT_NE(pipe.err().find("--resume"), std::string::npos);
        // Drops that first line, so only the progress remains to be checked.
        const std::string err = pipe.err().substr(pipe.err().find('\n') + 1);
        // On a pipe, no carriage returns or escape codes are written.
        EXPECT_EQ(err.find('\r'), std::string::npos);
        EXPECT_EQ(err.find('\033'), std::string::npos);
        // A progress line comes at every tenth of the trails, so 40 of 400 trails is reported as
        // 10%.
        EXPECT_NE(err.find("tessel_learn: epoch 1/1: 40/400 trails (10%), patterns "), std::string::npos) << err;
        EXPECT_NE(err.find("(90%)"), std::string::npos) << err;
        EXPECT_NE(err.find("tessel_learn: epoch 1/1 done: 400/400 trails in "), std::string::npos) << err;
        // Nine lines for 10% through 90%, plus the done line, make 10 line ends.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 10) << err;
    }
    {
        // With true the run gets a terminal, and progress then redraws a single line using a
        // carriage return and an erase-line escape.
        Learner terminal(f.cwd.path(), f.input() + std::vector<std::string>{"--output", f.in("t")}, true);
        ASSERT_EQ(terminal.finish(), 0) << terminal.err();
        ASSERT_EQ(terminal.err().rfind("tessel_learn: working in ", 0), 0u) << terminal.err();
        const std::string err = terminal.err().substr(terminal.err().find('\n') + 1);
        EXPECT_EQ(err.rfind("\r\033[Kepoch 1/1: ", 0), 0u) << err;
        EXPECT_NE(err.find("\r\033[Kepoch 1/1 done: 400/400 trails in "), std::string::npos) << err;
        // One line: the only line end is the one after the epoch's last redraw.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // On a terminal, the progress text drops the "tessel_learn: " prefix.
        EXPECT_EQ(err.find("tessel_learn: epoch"), std::string::npos);
    }
    {
        Learner quiet(f.cwd.path(), f.input() + std::vector<std::string>{"--output", f.in("q"), "--quiet"}, true);
        ASSERT_EQ(quiet.finish(), 0);
        // --quiet silences stderr completely, even the working-in line.
        EXPECT_EQ(quiet.err(), "");
    }
    EXPECT_TRUE(f.cwd.list().empty());
}

TEST(TesselLearn, EchoSendsTheEngineConsoleToStandardOutput) {
    Fixture f;
    RunResult r = learn(f.cwd.path(), f.input() + std::vector<std::string>{"--output", f.in("out"), "--echo", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With --echo the engine's console goes to stdout instead of console.log; the two strings
    // searched for are lines the engine itself prints.
    EXPECT_FALSE(fs::exists(f.in("out/console.log")));
    EXPECT_NE(r.out.find("Load graph: graph.dat"), std::string::npos);
    EXPECT_NE(r.out.find("Kill graph"), std::string::npos);
}

// A corpus that takes a few seconds to learn from, so that a signal meets learning under way.
class Interrupted : public ::testing::Test {
protected:
    void SetUp() override {
        // 8000 sentences from seed 3 make a run long enough for a signal to arrive mid-run.
        learn_test::makeProject(data.path(), learn_test::generateCorpus(8000, 3));
        // An earlier output at the name, which only a completed run may replace.
        ASSERT_EQ(learn(cwd.path(), {"--index", data.file("s.idx"), "--graph", data.file("s.grp"), "--output",
                                     data.file("out"), "--trails", "1:20", "--quiet"})
                      .status,
                  0);
        // The earlier summary is kept so the second-signal test can show that an aborted run left
        // the output alone.
        earlier = readFile(data.file("out/summary.json"));
    }
    // Three epochs over 8000 trails, so a signal sent at 10% of the first epoch meets learning
    // under way.
    std::vector<std::string> args() const {
        return {"--index", data.file("s.idx"), "--graph", data.file("s.grp"), "--output", data.file("out"),
                "--epochs", "3"};
    }
    TempDir data, cwd;
    std::string earlier;
};

TEST_F(Interrupted, AFirstSignalWritesTheProjectLearnedSoFar) {
    // Both signals are sent against the same output in turn. Each interrupted run replaces what
    // was there, because a first signal still saves the work.
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        Learner run(cwd.path(), args());
        // Waits until progress reaches 10% of the first epoch.
        ASSERT_TRUE(run.waitFor("trails (10%)")) << run.err();
        run.signal(number);
        // Either signal ends the run with status 130, and the signal's name appears both in stderr
        // and in summary.json.
        EXPECT_EQ(run.finish(), 130) << run.err();
        EXPECT_NE(run.err().find(std::string(number == SIGINT ? "SIGINT" : "SIGTERM") + " received"),
                  std::string::npos)
            << run.err();
        EXPECT_NE(run.err().find("the project learned so far is in " + data.file("out")), std::string::npos);

        const nlohmann::json s = summaryOf(data.file("out"));
        EXPECT_EQ(s["exit_reason"], "interrupted");
        EXPECT_EQ(s["signal"], number == SIGINT ? "SIGINT" : "SIGTERM");
        // Only the first, incomplete epoch is recorded, with fewer than all 8000 trails walked.
        ASSERT_EQ(s["epochs"].size(), 1u);
        EXPECT_EQ(s["epochs"][0]["complete"], false);
        EXPECT_LT(s["epochs"][0]["trails"].get<long>(), 8000);
        // The saved partial project loads with as many patterns as the summary reports.
        EXPECT_EQ(loadProject(data.file("out"), "s.idx").first, s["final"]["patterns"].get<long>());
        EXPECT_EQ(listDir(data.path()), (std::vector<std::string>{"corpus.txt", "out", "s.grp", "s.idx"}));
    }
    EXPECT_TRUE(cwd.list().empty());
}

TEST_F(Interrupted, ASecondSignalAbortsLeavingTheEarlierOutput) {
    Learner run(cwd.path(), args());
    ASSERT_TRUE(run.waitFor("trails (10%)")) << run.err();
    // Two signals of different kinds, so that neither is merged into the other while pending;
    // either may be handled first. The run ends killed by the second.
    run.signal(SIGINT);
    run.signal(SIGTERM);
    const int status = run.finish();
    // The status is 128 plus the number of whichever signal was handled second.
    EXPECT_TRUE(status == 128 + SIGINT || status == 128 + SIGTERM) << status << run.err();
    EXPECT_NE(run.err().find("second signal: aborted"), std::string::npos) << run.err();
    // The abort writes nothing: the earlier summary is unchanged and nothing new stands beside it.
    EXPECT_EQ(readFile(data.file("out/summary.json")), earlier);
    EXPECT_EQ(listDir(data.path()), (std::vector<std::string>{"corpus.txt", "out", "s.grp", "s.idx"}));
    EXPECT_TRUE(cwd.list().empty());
}

TEST(TesselLearn, BadInputStopsWithAMessageAndNoOutput) {
    Fixture f;
    // This file is not a patterns file, for the corrupt patterns case.
    f.data.write("broken.dat", "not a patterns file");
    // big.grp, full.grp and bad.grp each trigger one of the graph refusals in the table below.
    f.data.write("big.grp", "n 4\nm 0\ns 1\nt 1\na 200000 2 1000\n");
    f.data.write("full.grp", "n 4\nm 0\ns 1\nt 1\na 199999 2 1000\na 2 0 1001\n");
    // In bad.grp the x sits on the sixth line, which the expected message names as :6:.
    f.data.write("bad.grp", "n 4\nm 0\ns 1\nt 1\na 3 2 1000\na 2 x 1001\n");
    fs::create_directory(f.in("notes"));
    f.data.write("notes/readme.txt", "mine");
    // two holds two index files, which a project must not have.
    fs::create_directory(f.in("two"));
    f.data.write("two/a.idx", "<EOL> 0\n");
    f.data.write("two/b.idx", "<EOL> 0\n");
    f.data.write("two/graph.dat", "n 1\nm 0\ns 1\nt 1\n");
    // An earlier output, to show that a failing run leaves it alone.
    ASSERT_EQ(learn(f.cwd.path(), f.input() + std::vector<std::string>{"--output", f.in("out"), "--trails", "1:5",
                                                                        "--quiet"})
                  .status,
              0);
    const std::string earlier = readFile(f.in("out/summary.json"));
    // This snapshot of data's listing must still match after every refused case.
    const std::vector<std::string> before = listDir(f.data.path());

    const std::string idx = f.in("s.idx"), grp = f.in("s.grp"), out = f.in("out");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    // Each case gives a label, the arguments and a piece of text that its error message must
    // contain.
    const Case cases[] = {
        {"missing index", {"--index", f.in("none.idx"), "--graph", grp, "--output", out}, f.in("none.idx")},
        {"missing graph", {"--index", idx, "--graph", f.in("none.grp"), "--output", out}, f.in("none.grp")},
        {"graph is a directory", {"--index", idx, "--graph", f.in("notes"), "--output", out}, "is a directory"},
        {"missing patterns file", {"--index", idx, "--graph", grp, "--patterns", f.in("none.dat"), "--output", out},
         f.in("none.dat")},
        {"corrupt patterns file", {"--index", idx, "--graph", grp, "--patterns", f.in("broken.dat"), "--output", out},
         f.in("broken.dat") + ": "},
        {"vertex id past the graph", {"--index", idx, "--graph", f.in("big.grp"), "--output", out},
         f.in("big.grp") + ": a vertex id passes the graph's 200000 vertices"},
        {"no free ids", {"--index", idx, "--graph", f.in("full.grp"), "--output", out}, "no free id"},
        {"bad graph line", {"--index", idx, "--graph", f.in("bad.grp"), "--output", out}, f.in("bad.grp") + ":6: "},
        {"project without index", {"--project", f.in("notes"), "--output", out}, "holds no index file"},
        {"project with two indexes", {"--project", f.in("two"), "--output", out}, "holds 2 index files (a.idx, b.idx)"},
        {"missing project", {"--project", f.in("none"), "--output", out}, f.in("none")},
        {"bad eta", {"--index", idx, "--graph", grp, "--output", out, "--eta", "abc"}, "--eta"},
        {"window length 0", {"--index", idx, "--graph", grp, "--output", out, "--window-length", "0"}, "--window-length"},
        {"unknown switch", {"--index", idx, "--graph", grp, "--output", out, "--colour"}, "--colour"},
        {"no such trails", {"--index", idx, "--graph", grp, "--output", out, "--trails", "900:990"},
         "--trails 900:990: the graph has no trail numbered so (its trails are numbered 1 to 400)"},
        {"output parent missing", {"--index", idx, "--graph", grp, "--output", f.in("no/out")}, f.in("no")},
        {"output is a file", {"--index", idx, "--graph", grp, "--output", f.in("corpus.txt")}, "is not a directory"},
        {"output is another directory", {"--index", idx, "--graph", grp, "--output", f.in("notes")},
         "not an output of tessel_learn"},
        {"no output", {"--index", idx, "--graph", grp}, "--output"},
    };
    // For every case the run exits 1 with the expected message and writes nothing anywhere. The
    // earlier output and the notes file stay untouched, even in the cases that name them as the
    // output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = learn(f.cwd.path(), c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Every error message starts with the same prefix.
        EXPECT_EQ(r.err.rfind("tessel_learn: error: ", 0), 0u) << r.err;
        // The error is a single line, or two when it is followed by the "Run 'tessel_learn
        // --help'" hint.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), r.err.find("Run 'tessel_learn --help'") == std::string::npos ? 1 : 2)
            << r.err;
        EXPECT_EQ(listDir(f.data.path()), before);
        EXPECT_EQ(readFile(f.in("out/summary.json")), earlier);
        EXPECT_EQ(f.data.read("notes/readme.txt"), "mine");
        EXPECT_TRUE(f.cwd.list().empty());
    }
}

TEST(TesselLearn, HelpAndVersion) {
    TempDir cwd;
    RunResult help = learn(cwd.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // Each item only has to appear somewhere in the help text. The "=" items are default values,
    // but nothing ties them to the switch they follow in this list.
    for (const char* item :
         {"--project", "--index", "--graph", "--patterns", "--output", "--window-length", "=6", "--coverage", "=0.8",
          "--eta", "=0.8", "--min-significance", "=0.999", "--min-pattern-length", "--flow-threshold",
          "--max-scored-length", "=10", "--boundary-mode", "--skip-empty-words", "--source-trails-only",
          "--rewiring-mode", "--max-iterations-per-path", "--verbosity", "--epochs", "--order", "=corpus", "--seed",
          "--no-rewire", "--trails", "--quiet", "--echo", "--version"})
        EXPECT_NE(help.out.find(item), std::string::npos) << item;
    RunResult version = learn(cwd.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    // --version prints a line starting with the program name and exits 0.
    EXPECT_EQ(version.out.rfind("tessel_learn ", 0), 0u);
    EXPECT_TRUE(cwd.list().empty());
}

TEST(TesselLearnHelpers, TimestampLinesAreTakenOut) {
    // Only the line that starts with the search-path prefix is removed, together with its line
    // end. A later line that merely begins in a similar way is kept.
    EXPECT_EQ(learn_test::withoutTimestamps("a\nStart new search-path : Sat Dec  2 20:25:50 2026\n\nb\nSat Dec 12 x\n"),
              "a\n\nb\nSat Dec 12 x\n");
}
