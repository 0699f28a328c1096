// Checkpoints of the real tessel_learn: runs killed with SIGKILL after a checkpoint and resumed
// with --resume learn byte for byte what uninterrupted runs learn; a resume with other switches
// or input is refused; a full disk keeps the learned store and says where.
#include "Checkpoint.h"
#include "LearnRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <filesystem>
#include <sys/mount.h>
#include <thread>

using namespace testing_support;
using learn_test::Learner;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

RunResult runLearn(const std::string& cwd, const std::vector<std::string>& args) {
    return runIn(cwd, TESSEL_LEARN_BIN, args);
}

// The staging directories ".NAME.tessel_learn-XXXXXX" in a directory.
std::vector<std::string> stagingDirs(const std::string& parent, const std::string& name) {
    std::vector<std::string> found;
    const std::string prefix = "." + name + ".tessel_learn-";
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (entry.rfind(prefix, 0) == 0) found.push_back(it->path().string());
    }
    return found;
}

// Waits until a checkpoint of the output (of one of its learners, with several) stands inside an
// epoch with at least that many search paths done.
bool waitForCheckpoint(const std::string& parent, const std::string& name, long done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < end) {
        for (const std::string& dir : stagingDirs(parent, name)) {
            std::vector<std::string> candidates{dir + "/" + learn::CHECKPOINT_FILE};
            std::error_code error;
            for (fs::directory_iterator it(dir, error), stop; !error && it != stop; it.increment(error))
                if (it->path().filename().string().rfind(".learner-", 0) == 0)
                    candidates.push_back(it->path().string() + "/" + learn::CHECKPOINT_FILE);
            for (const std::string& file : candidates) {
                std::string switches;
                learn::DriverState state;
                if (learn::peekCheckpoint(file, switches, state) && state.midEpoch && state.done >= done) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// The files of a learned project that must come back byte for byte, of every learner.
std::map<std::string, std::string> learned(const std::string& output) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(output)) {
        const std::string name = entry.path().filename().string();
        if (name == "patterns.dat" || name == "graph.dat" || name == "s.idx")
            files[fs::relative(entry.path(), output).string()] = readFile(entry.path().string());
    }
    return files;
}

// The log without its timestamped lines (the mark of a resume has one).
std::string plainLog(const std::string& file) { return learn_test::withoutTimestamps(readFile(file)); }

struct Project {
    explicit Project(int sentences, std::uint64_t seed = 1) {
        learn_test::makeProject(data.path(), learn_test::generateCorpus(sentences, seed));
    }
    TempDir data;  // the project; the outputs go here too
    TempDir cwd;   // the working directory of every run; nothing may land in it
    std::vector<std::string> input() const { return {"--index", data.file("s.idx"), "--graph", data.file("s.grp")}; }
};

// The processes a process started (the learners of a run of several).
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::istringstream in(readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    for (pid_t child; in >> child;) children.push_back(child);
    return children;
}

// Starts a run to NAME with a checkpoint every 20 search paths and kills it (SIGKILL) once one
// stands 40 paths into the first epoch; with oneLearner, kills one of its learners only (as the
// out-of-memory killer might), and the run fails keeping what was learned.
void killAfterCheckpoint(const Project& p, const std::string& name, const std::vector<std::string>& switches,
                         bool oneLearner = false) {
    Learner run(p.cwd.path(), p.input() + std::vector<std::string>{"--output", p.data.file(name), "--checkpoint-every", "20",
                                                                   "--quiet"} +
                                  switches);
    ASSERT_TRUE(waitForCheckpoint(p.data.path(), name, 40)) << run.err();
    if (oneLearner) {
        const std::vector<pid_t> learners = childrenOf(run.pid());
        ASSERT_FALSE(learners.empty());
        ::kill(learners.front(), SIGKILL);
        ASSERT_EQ(run.finish(), 1) << run.err();
        EXPECT_NE(run.err().find("failed: killed by SIGKILL"), std::string::npos) << run.err();
        EXPECT_NE(run.err().find("what the learners learned is kept in "), std::string::npos) << run.err();
    } else {
        run.signal(SIGKILL);
        ASSERT_EQ(run.finish(), 128 + SIGKILL) << run.err();
    }
    ASSERT_FALSE(fs::exists(p.data.file(name)));
    ASSERT_EQ(stagingDirs(p.data.path(), name).size(), 1u);
}

}  // namespace

TEST(Checkpoints, AKilledRunResumedLearnsWhatAnUninterruptedOneLearns) {
    Project p(1500);
    struct Case {
        const char* what;
        std::vector<std::string> switches;
        bool oneLearner;
    };
    const std::vector<Case> cases = {
        {"literal", {"--mode", "literal"}, false},
        {"generalise over two shuffled epochs", {"--epochs", "2", "--order", "shuffle", "--seed", "5"}, false},
        {"three learners", {"--learners", "3", "--jobs", "2"}, false},
        {"one of three learners", {"--learners", "3", "--jobs", "2"}, true},
    };
    int n = 0;
    std::map<std::string, std::string> uninterrupted;  // switches -> output
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string full = "full" + std::to_string(n), cut = "cut" + std::to_string(n);
        ++n;
        // One uninterrupted run for the cases with the same switches.
        std::string key;
        for (const std::string& s : c.switches) key += s + " ";
        if (!uninterrupted.count(key)) {
            ASSERT_EQ(runLearn(p.cwd.path(), p.input() + std::vector<std::string>{"--output", p.data.file(full), "--quiet",
                                                                               "--checkpoint-every", "0"} +
                                              c.switches)
                          .status,
                      0);
            uninterrupted[key] = full;
        }
        killAfterCheckpoint(p, cut, c.switches, c.oneLearner);
        const std::string staging = stagingDirs(p.data.path(), cut).front();

        // The same command without --resume neither starts afresh nor removes what the killed run left.
        const RunResult again = runLearn(p.cwd.path(), p.input() + std::vector<std::string>{"--output", p.data.file(cut)} + c.switches);
        EXPECT_EQ(again.status, 1);
        EXPECT_NE(again.err.find(staging), std::string::npos) << again.err;
        EXPECT_NE(again.err.find("--resume"), std::string::npos) << again.err;
        ASSERT_TRUE(fs::exists(staging));

        const RunResult resumed =
            runLearn(p.cwd.path(), p.input() + std::vector<std::string>{"--output", p.data.file(cut), "--resume"} + c.switches);
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_TRUE(stagingDirs(p.data.path(), cut).empty());
        const auto expected = learned(p.data.file(uninterrupted[key]));
        EXPECT_EQ(expected.size(), c.switches[0] == "--learners" ? 9u : 3u);
        EXPECT_TRUE(learned(p.data.file(cut)) == expected);
        EXPECT_FALSE(fs::exists(p.data.file(cut + "/" + learn::CHECKPOINT_FILE)));
        if (c.switches[0] != "--learners") {
            // The log differs only by the mark of the resume (and its timestamps).
            const std::string log = readFile(p.data.file(cut + "/learning.log"));
            EXPECT_NE(log.find("=== tessel_learn: resumed from the checkpoint of epoch 1, "), std::string::npos);
            // summary.json says which checkpoint the run went on from.
            const std::string summary = readFile(p.data.file(cut + "/summary.json"));
            const std::size_t from = summary.find("\"resumed_from\"");
            ASSERT_NE(from, std::string::npos) << summary;
            EXPECT_EQ(summary.find("\"epoch 1, ", from), summary.find('"', summary.find('[', from))) << summary;
            EXPECT_EQ(plainLog(p.data.file(cut + "/learning.log")), plainLog(p.data.file(uninterrupted[key] + "/learning.log")));
        }
    }
    EXPECT_TRUE(p.cwd.list().empty());
}

TEST(Checkpoints, AResumeIsRefusedWhenItsSwitchesOrInputDiffer) {
    Project p(1500), other(1500, 7);
    killAfterCheckpoint(p, "out", {"--mode", "literal"});
    const std::string staging = stagingDirs(p.data.path(), "out").front();
    const std::vector<std::string> resume{"--output", p.data.file("out"), "--resume", "--mode", "literal"};
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"another --epochs", p.input() + resume + std::vector<std::string>{"--epochs", "2"}, "--epochs 2 here, 1 there"},
        {"another mode", p.input() + std::vector<std::string>{"--output", p.data.file("out"), "--resume"},
         "--mode generalise here, literal there"},
        {"another input", other.input() + resume, "learned from another input"},
        {"another output", p.input() + std::vector<std::string>{"--output", p.data.file("elsewhere"), "--resume"},
         "no interrupted run of --output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = runLearn(p.cwd.path(), c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(staging + "/" + learn::CHECKPOINT_FILE));
    }

    // A checkpoint damaged on the disk is refused, not restored.
    {
        const std::string file = staging + "/" + learn::CHECKPOINT_FILE;
        const std::string good = readFile(file);
        std::string bad = good;
        bad[bad.size() / 2] = static_cast<char>(bad[bad.size() / 2] ^ 0x10);
        writeFile(file, bad);
        const RunResult r = runLearn(p.cwd.path(), p.input() + resume);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the checkpoint is damaged"), std::string::npos) << r.err;
        writeFile(file, good);
    }

    // The resume with the same switches goes on.
    const RunResult resumed = runLearn(p.cwd.path(), p.input() + resume);
    EXPECT_EQ(resumed.status, 0) << resumed.err;

    // While a run goes on (held still meanwhile), another to the same output is refused.
    {
        const std::vector<std::string> busy{"--output", p.data.file("busy")};
        Learner going(p.cwd.path(), p.input() + busy);
        ASSERT_TRUE(going.waitFor("working in")) << going.err();
        going.signal(SIGSTOP);
        const RunResult second = runLearn(p.cwd.path(), p.input() + busy);
        going.signal(SIGCONT);
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find("another tessel_learn is writing it"), std::string::npos) << second.err;
        EXPECT_EQ(going.finish(), 0) << going.err();
    }
    EXPECT_TRUE(fs::exists(p.data.file("out/summary.json")));
    EXPECT_TRUE(stagingDirs(p.data.path(), "out").empty());
}

// A small filesystem of its own (tmpfs), mounted while it lives; needs root.
class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t bytes) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

TEST(Checkpoints, AFullDiskKeepsTheLearnedStoreAndSaysWhere) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
    Project p(1000);
    const std::vector<std::string> switches{"--mode", "literal", "--checkpoint-every", "0", "--quiet"};
    // An uninterrupted run with the switches of each case, and the sizes of its store and of all its files.
    auto full = [&](const std::string& name, const std::vector<std::string>& more, std::uint64_t& store, std::uint64_t& all) {
        EXPECT_EQ(runLearn(p.cwd.path(), p.input() + std::vector<std::string>{"--output", p.data.file(name)} + switches + more)
                      .status,
                  0);
        store = all = 0;
        for (const auto& entry : fs::directory_iterator(p.data.file(name))) {
            const std::string file = entry.path().filename().string();
            all += entry.file_size();
            // The store, and the log that writing it makes.
            if (file == "graph.dat" || file == "patterns.dat" || file == "s.idx" || file == "project.serialized.log")
                store += entry.file_size();
        }
    };
    std::uint64_t store = 0, all = 0, storeNoRewire = 0, allNoRewire = 0;
    full("full", {}, store, all);
    full("full-norewire", {"--no-rewire"}, storeNoRewire, allNoRewire);
    const std::uint64_t input = fs::file_size(p.data.file("s.grp")) + fs::file_size(p.data.file("s.idx"));
    struct Case {
        const char* what;
        std::uint64_t room;
        const char* said;
        std::vector<std::string> more;
        const char* full;
    };
    const std::vector<Case> cases = {
        // Room for the input's copies, the store and half the logs: the logs fail at the end.
        {"the logs fill the disk", input + store + (all - store) / 2, "cannot write ", {}, "full"},
        // Room for the input's copies and the store only, and a learned graph as large as the
        // input's (no rewiring), which replaces the copy: the logs take the room the store needs,
        // and give it back.
        {"the logs leave no room for the store", input + storeNoRewire - fs::file_size(p.data.file("s.grp")) + 16384,
         "the logs, cut short by it, were emptied to make room for the learned store", {"--no-rewire"}, "full-norewire"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallDisk disk((c.room / 4096 + 1) * 4096);
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";

        const RunResult r =
            runLearn(p.cwd.path(), p.input() + std::vector<std::string>{"--output", disk.file("out")} + switches + c.more);
        EXPECT_EQ(r.status, 1);
        ASSERT_EQ(stagingDirs(disk.path(), "out").size(), 1u) << r.err;
        const std::string kept = stagingDirs(disk.path(), "out").front();
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("the learned store and graph were written first and are kept in " + kept), std::string::npos)
            << r.err;
        // Warned before learning, and one line of error at the end.
        EXPECT_EQ(r.err.rfind("tessel_learn: warning: " + kept + " has ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        // Nothing half-written at the output's name; the store and graph whole where the message says.
        EXPECT_FALSE(fs::exists(disk.file("out")));
        EXPECT_EQ(readFile(kept + "/patterns.dat"), readFile(p.data.file(std::string(c.full) + "/patterns.dat")));
        EXPECT_EQ(readFile(kept + "/graph.dat"), readFile(p.data.file(std::string(c.full) + "/graph.dat")));

        // The next run to the output is told what is there rather than removing it.
        const RunResult next = runLearn(p.cwd.path(), p.input() + std::vector<std::string>{"--output", disk.file("out")} + switches);
        EXPECT_EQ(next.status, 1);
        EXPECT_NE(next.err.find(kept), std::string::npos) << next.err;
        EXPECT_TRUE(fs::exists(kept + "/patterns.dat"));
    }
}
