// The parts of tessel_learn that work without the engine: the trail range switch, the trails of
// a graph and their shuffled order, the progress lines, the output directory and its cleanup.
#include "OutputDir.h"
#include "Options.h"
#include "Progress.h"
#include "Signals.h"
#include "Summary.h"
#include "Trails.h"

#include "TempDir.h"
#include "graph/RepDataStruct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace learn;
using testing_support::TempDir;

namespace {

// The store is rooted in the temporary directory under the name t. It writes the graph text as
// g.grp, loads it and indexes its trails, capturing and dropping standard output around both calls
// so their messages stay out of the test log.
std::unique_ptr<RepDataStruct> loadGraph(const TempDir& dir, const std::string& text) {
    auto store = std::make_unique<RepDataStruct>(dir.path() + "/", "t");
    dir.write("g.grp", text);
    testing::internal::CaptureStdout();
    store->loadGraph(dir.file("g.grp"));
    store->indexTrails();
    testing::internal::GetCapturedStdout();
    return store;
}

// The program name goes in front, as a real argv has it, and errors are collected in a string. An
// empty optional means the parse succeeded and the run may go on; a value is the exit status.
std::optional<int> parse(std::vector<std::string> args, Options& o, std::string& err) {
    args.insert(args.begin(), "tessel_learn");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, errors;
    auto status = parseCommandLine(static_cast<int>(argv.size()), argv.data(), o, out, errors);
    err = errors.str();
    return status;
}

}  // namespace

TEST(TrailRange, AcceptsFirstColonLastOnly) {
    auto r = parseTrailRange("1:2000");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first, 1);
    EXPECT_EQ(r->last, 2000);
    EXPECT_TRUE(parseTrailRange("7:7"));
    // Both ends must be whole numbers from 1 up, first not above last, with no sign, space or
    // trailing text. So "0:3", "-1:4" and "1:4x" fail, and 7:7 is a range of one trail.
    for (const char* bad : {"", "5", ":5", "5:", "0:3", "4:3", "a:b", "1:2:3", "-1:4", " 1:4", "1:4x"})
        EXPECT_FALSE(parseTrailRange(bad)) << bad;
}

TEST(CommandLine, DefaultsAreTheMeasuredValues) {
    Options o;
    std::string err;
    // --project with --output is the least that parses, so every value checked below is a default.
    EXPECT_FALSE(parse({"--project", "p", "--output", "o"}, o, err));
    EXPECT_EQ(o.parameters.windowLength, 6);
    EXPECT_DOUBLE_EQ(o.parameters.coverage, 0.8);
    EXPECT_DOUBLE_EQ(o.parameters.eta, 0.8);
    EXPECT_DOUBLE_EQ(o.parameters.minSignificance, 0.999);
    EXPECT_DOUBLE_EQ(o.parameters.minPatternLength, 1);
    EXPECT_DOUBLE_EQ(o.parameters.flowThreshold, 0);
    EXPECT_EQ(o.parameters.maxScoredLength, 10);
    EXPECT_EQ(o.parameters.boundaryMode, 0);
    EXPECT_EQ(o.parameters.skipEmptyWords, 0);
    EXPECT_EQ(o.parameters.sourceTrailsOnly, 0);
    EXPECT_EQ(o.parameters.rewiringMode, 1);
    EXPECT_EQ(o.parameters.maxIterationsPerPath, 0);
    EXPECT_EQ(o.parameters.verbosity, 0);
    EXPECT_EQ(o.epochs, 1);
    EXPECT_EQ(o.order, Order::Corpus);
    EXPECT_TRUE(o.rewire);
    EXPECT_FALSE(o.trails);
}

TEST(CommandLine, SetsEverySwitch) {
    Options o;
    std::string err;
    EXPECT_FALSE(parse({"--index", "i", "--graph", "g", "--patterns", "p", "--output", "o", "--window-length", "1000",
                        "--coverage", "0.5", "--eta", "0.7", "--min-significance", "0.95", "--min-pattern-length", "2",
                        "--flow-threshold", "0.1", "--max-scored-length", "7", "--boundary-mode", "1",
                        "--skip-empty-words", "1", "--source-trails-only", "1", "--rewiring-mode", "0",
                        "--max-iterations-per-path", "3", "--verbosity", "1", "--epochs", "0", "--order", "shuffle",
                        "--seed", "42", "--no-rewire", "--trails", "2:9", "--quiet", "--echo"},
                       o, err))
        << err;
    EXPECT_EQ(o.indexFile, "i");
    EXPECT_EQ(o.graphFile, "g");
    EXPECT_EQ(o.patternsFile, "p");
    EXPECT_EQ(o.parameters.windowLength, 1000);
    EXPECT_DOUBLE_EQ(o.parameters.coverage, 0.5);
    EXPECT_DOUBLE_EQ(o.parameters.eta, 0.7);
    EXPECT_DOUBLE_EQ(o.parameters.minSignificance, 0.95);
    EXPECT_DOUBLE_EQ(o.parameters.minPatternLength, 2);
    EXPECT_DOUBLE_EQ(o.parameters.flowThreshold, 0.1);
    EXPECT_EQ(o.parameters.maxScoredLength, 7);
    EXPECT_EQ(o.parameters.boundaryMode, 1);
    EXPECT_EQ(o.parameters.skipEmptyWords, 1);
    EXPECT_EQ(o.parameters.sourceTrailsOnly, 1);
    EXPECT_EQ(o.parameters.rewiringMode, 0);
    EXPECT_EQ(o.parameters.maxIterationsPerPath, 3);
    EXPECT_EQ(o.parameters.verbosity, 1);
    EXPECT_EQ(o.epochs, 0);
    EXPECT_EQ(o.order, Order::Shuffle);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_FALSE(o.rewire);
    ASSERT_TRUE(o.trails);
    EXPECT_EQ(o.trails->first, 2);
    EXPECT_EQ(o.trails->last, 9);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.echo);
}

TEST(CommandLine, RefusesBadValuesNamingTheSwitch) {
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    const Case cases[] = {
        {{"--eta", "abc"}, "--eta"},
        {{"--window-length", "0"}, "--window-length"},
        {{"--window-length", "400"}, "--window-length"},
        {{"--coverage", "1.5"}, "--coverage"},
        {{"--min-significance", "-0.1"}, "--min-significance"},
        {{"--boundary-mode", "2"}, "--boundary-mode"},
        {{"--max-scored-length", "2.5"}, "--max-scored-length"},
        {{"--epochs", "-1"}, "--epochs"},
        {{"--order", "random"}, "--order"},
        {{"--trails", "5"}, "--trails"},
        {{"--unknown"}, "--unknown"},
        {{"--project", "p", "--index", "i"}, "--index"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // --project is added only when the case lacks it; the last case gives it together with
        // --index, and the refusal names --index.
        if (std::find(args.begin(), args.end(), "--project") == args.end()) {
            args.push_back("--project");
            args.push_back("p");
        }
        args.push_back("--output");
        args.push_back("o");
        Options o;
        std::string err;
        auto status = parse(args, o, err);
        ASSERT_TRUE(status) << c.named;
        EXPECT_EQ(*status, 1) << c.named;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
    Options o;
    std::string err;
    // --index without --graph fails too, and the message names the switch that is missing.
    auto status = parse({"--index", "i", "--output", "o"}, o, err);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_NE(err.find("--graph"), std::string::npos) << err;
}

TEST(Trails, AreFoundInTheEdgeIndexWhateverTheirNumbers) {
    TempDir dir;
    // Trails 2, 5 and 7; trail 5's first indexed edge is 5001; a loop (id 0) and a rewired
    // edge (negative id) belong to no trail.
    auto store = loadGraph(dir, "n 4\nm 0\ns 1\nt 1\n"
                                "a 3 2 2000\na 2 0 2001\n"
                                "a 4 2 5001\na 2 0 5002\n"
                                "a 2 3 7000\na 3 4 7001\na 4 0 7002\n"
                                "a 2 5 -1\n");
    // Each trail appears once, paired with the lowest edge id seen for it: 5001 and 5002 give {5,
    // 5001}. The loop (id 0) and the rewired edge (id -1) give no trail.
    const std::vector<Trail> trails = listTrails(*store);
    EXPECT_EQ(trails, (std::vector<Trail>{{2, 2000}, {5, 5001}, {7, 7000}}));
    // The range is inclusive and counts trail numbers, not positions in the list: 3:6 holds only
    // trail 5. No range keeps everything, and 8:9 holds nothing.
    EXPECT_EQ(selectTrails(trails, TrailRange{3, 6}), (std::vector<Trail>{{5, 5001}}));
    EXPECT_EQ(selectTrails(trails, std::nullopt), trails);
    EXPECT_TRUE(selectTrails(trails, TrailRange{8, 9}).empty());
}

TEST(Trails, ShuffleIsAPermutationFixedByTheSeed) {
    std::vector<Trail> trails;
    for (long t = 1; t <= 50; ++t) trails.push_back({t, t * 1000});
    auto a = trails, b = trails, c = trails;
    Random ra(7), rb(7), rc(8);
    shuffleTrails(a, ra);
    shuffleTrails(b, rb);
    shuffleTrails(c, rc);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, trails);
    EXPECT_NE(a, c);
    // Sorting back by number must give the input again, so the shuffle neither drops nor repeats a
    // trail.
    std::sort(a.begin(), a.end(), [](const Trail& x, const Trail& y) { return x.number < y.number; });
    EXPECT_EQ(a, trails);
    // The generator's stream is part of the output's reproducibility: pin its first value.
    Random r(1);
    // The first draw of seed 1 is pinned: any change to the generator would change the shuffled
    // order and fail here.
    EXPECT_EQ(r.next(), 0x910a2dec89025cc1ull);
}

TEST(Progress, PlainLinesEveryTenthAndAtTheEnd) {
    std::ostringstream out;
    double now = 0;
    // The clock is the lambda over now, so elapsed time advances exactly half a second per trail.
    Progress progress(out, Progress::Style::Lines, [&] { return now; });
    progress.startEpoch(1, 2, 100);
    for (long done = 1; done <= 100; ++done) {
        now += 0.5;
        progress.update(done, Counts{done / 10, 1});
    }
    progress.endEpoch(100, Counts{10, 1}, 10, now);
    const std::string text = out.str();
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Nine progress lines, at 10% through 90%, plus the done line. The update at 100 trails prints
    // no line of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
    // At 10 trails, 5 s have passed, so the rate is 2.0 trails/s. The remaining 90 trails take 45
    // s, shown as 0:45, and 10/10 gives 1 pattern.
    EXPECT_NE(text.find("tessel_learn: epoch 1/2: 10/100 trails (10%), patterns 1, classes 1, 2.0 trails/s, 0:45 left\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(90%)"), std::string::npos);
    // The epoch ends after 100 × 0.5 = 50 s, shown as 0:50.
    EXPECT_NE(text.find("tessel_learn: epoch 1/2 done: 100/100 trails in 0:50, new patterns 10, patterns 10, classes 1\n"),
              std::string::npos)
        << text;
}

TEST(Progress, OneLineRedrawnOnATerminal) {
    std::ostringstream out;
    double now = 0;
    Progress progress(out, Progress::Style::Terminal, [&] { return now; });
    progress.startEpoch(3, 0, 1000);
    for (long done = 1; done <= 1000; ++done) {
        now += 0.01;  // a redraw every tenth of a second at most: every 10th trail
        progress.update(done, Counts{2, 3});
    }
    progress.endEpoch(1000, Counts{2, 3}, 0, now);
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    const long redraws = static_cast<long>(std::count(text.begin(), text.end(), '\r'));
    // The redraw is limited by time, not by count: 1000 trails over 10 s at most one per tenth of
    // a second give about 100. The bounds allow for the drift of the summed clock.
    EXPECT_GE(redraws, 90);
    EXPECT_LE(redraws, 110);
    // From the very first redraw, each begins with a carriage return and the erase-line escape, so
    // the line is overwritten in place.
    EXPECT_EQ(text.rfind("\r\033[K", 0), 0u);
    // At 500 trails after 5 s the rate is 100 trails/s, and the 500 left take 5 s, shown as 0:05.
    // An epoch total of 0 drops the "/N" after the epoch number.
    EXPECT_NE(text.find("epoch 3: 500/1000 trails (50%), patterns 2, classes 3, 100.0 trails/s, 0:05 left"),
              std::string::npos);
    // Only the done line ends with a newline, which is why the text holds exactly one.
    EXPECT_NE(text.find("\r\033[Kepoch 3 done: 1000/1000 trails in 0:10, new patterns 0, patterns 2, classes 3\n"),
              std::string::npos);
}

TEST(Progress, QuietWritesNothing) {
    std::ostringstream out;
    Progress progress(out, Progress::Style::None, [] { return 0.0; });
    progress.startEpoch(1, 1, 10);
    for (long done = 1; done <= 10; ++done) progress.update(done, Counts{});
    progress.endEpoch(10, Counts{}, 0, 1);
    EXPECT_EQ(out.str(), "");
    // 3725 s is 1 h 2 min 5 s. 59.6 s shows as 1:00, so seconds are rounded before minutes are
    // split off.
    EXPECT_EQ(Progress::clockText(3725), "1:02:05");
    EXPECT_EQ(Progress::clockText(59.6), "1:00");
}

TEST(OutputDir, IsBuiltBesideItsNameAndPutInPlace) {
    TempDir dir;
    const std::string output = dir.file("out");
    {
        // The staging directory sits in the same parent as the output, and nothing appears at the
        // output's name until commit.
        StagingDir staging(output);
        EXPECT_EQ(staging.output(), output);
        EXPECT_EQ(std::filesystem::path(staging.path()).parent_path(), dir.path());
        // The committed directory holds this summary with program tessel_learn; the later blocks
        // replace it, while a directory holding other files is refused in the next test.
        testing_support::writeFile(staging.path() + "/" + SUMMARY_FILE, "{\n  \"program\": \"tessel_learn\"\n}\n");
        testing_support::writeFile(staging.path() + "/a", "new");
        EXPECT_FALSE(dir.exists("out"));
        staging.commit();
    }
    EXPECT_EQ(dir.read("out/a"), "new");
    // After commit the staging directory is gone, and the parent holds only out.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"out"}));
    {
        // An earlier output is replaced only on commit; one not committed leaves nothing.
        StagingDir staging(output + "/");
        testing_support::writeFile(staging.path() + "/b", "newer");
        EXPECT_EQ(dir.read("out/a"), "new");
    }
    // Destroying the uncommitted staging leaves out untouched and removes the staging directory.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"out"}));
    {
        StagingDir staging(output);
        testing_support::writeFile(staging.path() + "/b", "newer");
        staging.commit();
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"out"}));
    // Replacement is whole, not a merge: the earlier file a is gone.
    EXPECT_FALSE(dir.exists("out/a"));
    EXPECT_EQ(dir.read("out/b"), "newer");
}

TEST(OutputDir, RefusesWhatItMayNotReplace) {
    TempDir dir;
    dir.write("file", "x");
    std::filesystem::create_directory(dir.file("mine"));
    dir.write("mine/notes.txt", "keep");
    // A regular file at the output's name is refused.
    EXPECT_THROW(StagingDir(dir.file("file")), RunError);
    // So is a directory holding files other than an earlier output, a missing parent, and the
    // root.
    EXPECT_THROW(StagingDir(dir.file("mine")), RunError);
    EXPECT_THROW(StagingDir(dir.file("missing/out")), RunError);
    EXPECT_THROW(StagingDir("/"), RunError);
    // Each refusal leaves nothing new in the directory.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"file", "mine"}));
    std::filesystem::create_directory(dir.file("empty"));
    // An empty directory may be replaced.
    EXPECT_TRUE(replaceableOutput(dir.file("empty")));
    EXPECT_FALSE(replaceableOutput(dir.file("mine")));
}

TEST(Signals, TheSecondSignalsCleanupRemovesTheDirectory) {
    TempDir dir;
    const std::string staging = dir.file("staging");
    std::filesystem::create_directory(staging);
    for (int i = 0; i < 300; ++i) testing_support::writeFile(staging + "/file" + std::to_string(i) + ".txt", "x");
    // Three hundred entries test removal of a directory with many files. The directory itself goes
    // too, leaving the parent empty.
    removeDirectorySignalSafe(staging.c_str());
    EXPECT_TRUE(dir.list().empty());
}

TEST(Summary, MarksTheOutputAndCountsTheEpochs) {
    Options o;
    RunRecord run;
    run.indexFile = "/i.idx";
    run.graphFile = "/g.grp";
    run.output = "/out";
    run.initialPatterns = 2;
    // The record is the only place the numbers 6 and 2 (as the final counts) and 1.23456 s appear,
    // so the checks below show what the summary draws from it.
    run.epochs.push_back(EpochRecord{1, 10, 3, 4, 2, 6, 2, 1.23456, true});
    run.exitReason = "epochs";
    const std::string text = summaryJson(o, run);
    EXPECT_NE(text.find("\"program\": \"tessel_learn\""), std::string::npos);
    // Neither the options nor the run names a patterns file, and the summary writes null for it.
    EXPECT_NE(text.find("\"patterns\": null"), std::string::npos);
    // Seconds are rounded to three decimals: 1.23456 becomes 1.235.
    EXPECT_NE(text.find("\"seconds\": 1.235"), std::string::npos);
    // The final block, at two-space nesting, takes 6 patterns and 2 classes from the epoch record.
    EXPECT_NE(text.find("\"final\": {\n    \"patterns\": 6,\n    \"classes\": 2\n  }"), std::string::npos) << text;
    // The exit reason is written as the run gives it.
    EXPECT_NE(text.find("\"exit_reason\": \"epochs\""), std::string::npos);
}
