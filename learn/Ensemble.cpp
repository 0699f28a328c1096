/*
 * Runs several learners at once as child processes, each a whole single run writing into its own
 * directory inside one staging directory, and combines finished learner outputs into one output.
 * runCommand picks runCombine for --combine, runEnsemble for a project that holds learners or for
 * more than one learner, and run otherwise. runEnsemble gives each learner its options, writes or
 * checks a run file that a resume must match, forks up to jobs learners at a time, passes SIGINT
 * and SIGTERM on to them, kills the rest when one fails, and at the end writes a summary drawn
 * from the learners' own summaries and commits the staging directory. signalsSeen and lastSignal
 * are shared between the parent's handler and its wait loop.
 */
#include "Ensemble.h"

#include "Inputs.h"
#include "Origin.h"
#include "OutputDir.h"
#include "Progress.h"
#include "Run.h"
#include "Signals.h"
#include "Summary.h"

#include "ensemble/EnsembleDir.h"
#include "util/FatalError.h"
#include "util/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace learn {

namespace {

// Steady clock: only differences between two calls mean anything, and they are unaffected by
// changes to the system time.
double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Rounds to three decimals: 1.23456 gives 1235.06, truncated to 1235, so 1.235.
double rounded(double value) { return static_cast<double>(static_cast<long long>(value * 1000 + 0.5)) / 1000; }

// Drops a leading "Error: " so that the message is not labelled twice under the program's own
// error prefix.
std::string plainMessage(const std::string& text) { return text.rfind("Error: ", 0) == 0 ? text.substr(7) : text; }

// Signals while learners run: the parent counts them and passes each on to the learners, which
// stop as a single run does (the first signal saves, a second aborts).
volatile std::sig_atomic_t signalsSeen = 0;
// volatile sig_atomic_t, so that the loop sees what the handler stored while it was blocked in
// waitpid.
volatile std::sig_atomic_t lastSignal = 0;

// The handler only stores; the loop does the reporting and the forwarding once waitpid returns.
extern "C" void onParentSignal(int signal) {
    lastSignal = signal;
    signalsSeen = signalsSeen + 1;
}

void installParentHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onParentSignal;
    sigemptyset(&action.sa_mask);
    // An empty mask: neither signal is blocked while the handler runs.
    action.sa_flags = 0;  // no SA_RESTART: waiting for a learner returns to look at the signal
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

const char* signalText(int signal) {
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal";
}

// One child process: k counts from 1, pid stays 0 until fork, and status holds the exit code or
// 128 plus the signal that ended it.
struct Learner {
    int k = 0;
    Options options;
    pid_t pid = 0;
    bool started = false, finished = false;
    int status = 0;  // exit status of the learner's process
    int signalsSent = 0;
    double start = 0, seconds = 0;
};

// The log sits in the staging directory beside the learner's directory, not inside it.
std::string logName(int k) { return learnerName(k) + ".log"; }

// The last non-empty line of a learner's log: its error message when it failed.
std::string lastLine(const std::string& file) {
    // Lines made only of spaces and carriage returns are skipped; a file that cannot be opened
    // gives an empty string.
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty() && line.find_first_not_of(" \r") != std::string::npos) last = line;
    return last;
}

// One learner's entry in the summary of several, from its own summary.json. A summary edited by
// hand into other shapes gives what can be read of it.
Json learnerEntry(const std::string& name, const std::string& dir) {
    // Only keys the summary has are copied, except epochs, which becomes the length of its array,
    // or 0.
    const Json summary = tessel::readSummary(dir);
    Json entry;
    entry["directory"] = name;
    auto copy = [&](const char* key, const Json& from, const char* as) {
        if (from.is_object() && from.contains(key)) entry[as] = from[key];
    };
    copy("mode", summary, "mode");
    if (summary.contains("driver")) {
        copy("order", summary["driver"], "order");
        copy("seed", summary["driver"], "seed");
    }
    copy("final", summary, "final");
    entry["epochs"] = summary.contains("epochs") && summary["epochs"].is_array() ? summary["epochs"].size() : 0;
    copy("exit_reason", summary, "exit_reason");
    copy("signal", summary, "signal");
    copy("seconds", summary, "seconds");
    return entry;
}

// A number of a summary entry, 0 when it has none.
template <class T>
T numberAt(const Json& object, const char* key) {
    // A missing or non-numeric value gives 0, so printTable prints 0 for a summary edited by hand.
    if (!object.is_object() || !object.contains(key) || !object[key].is_number()) return T(0);
    return object[key].get<T>();
}

std::string textAt(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::string();
    return object[key].get<std::string>();
}

// The stream is checked after close, so an error while flushing the last bytes is caught too.
void writeSummary(const std::string& staging, const Json& summary) {
    const std::string path = staging + "/" + SUMMARY_FILE;
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    out << tessel::jsonText(summary, 2) << "\n";
    out.close();
    if (out.fail()) throw RunError(std::string("cannot write ") + SUMMARY_FILE + " in the output directory");
}

// The learner directories an input names: the learners of an output of several, or the output of
// one run itself.
std::vector<std::string> learnerOutputs(const std::string& dir) {
    // An ensemble directory gives its learners; a single learner output gives itself; anything
    // else is refused with the reason.
    std::error_code error;
    if (!fs::is_directory(dir, error))
        throw RunError("--combine " + dir + ": " + (fs::exists(dir, error) ? "not a directory" : "no such directory"));
    try {
        if (tessel::isEnsembleDir(dir)) return tessel::ensembleLearners(dir);
    } catch (const tessel::FatalError& e) {
        throw RunError("--combine " + dir + ": " + plainMessage(e.what()));
    }
    if (!tessel::isLearnerOutput(dir))
        throw RunError("--combine " + dir + ": not an output of tessel_learn (no summary.json of it)");
    return {dir};
}

// The column widths of the format match the heading; a seed that is not a number prints as "-",
// and a line over 256 bytes is cut short.
void printTable(std::ostream& out, const Json& learners) {
    out << "learner     seed                  patterns  classes  epochs  stopped       seconds\n";
    for (const Json& l : learners) {
        char line[256];
        const Json final = l.contains("final") ? l["final"] : Json::object();
        std::snprintf(line, sizeof line, "%-11s %-21s %8ld  %7ld  %6ld  %-12s %8.1f\n", textAt(l, "directory").c_str(),
                      l.contains("seed") && l["seed"].is_number() ? std::to_string(numberAt<std::uint64_t>(l, "seed")).c_str() : "-",
                      numberAt<long>(final, "patterns"), numberAt<long>(final, "classes"), numberAt<long>(l, "epochs"),
                      textAt(l, "exit_reason").c_str(), numberAt<double>(l, "seconds"));
        out << line;
    }
}

// Each input learner is continued by a learner of its own, so n is their count then, and
// o.learners otherwise.
int runEnsemble(const Options& o, const std::vector<std::string>& inputLearners) {
    const int n = inputLearners.empty() ? o.learners : static_cast<int>(inputLearners.size());
    // Counts left from an earlier call would otherwise stop this run before it launches anything.
    signalsSeen = 0;
    lastSignal = 0;
    long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (processors < 1) processors = 1;
    // With n 3 and no --jobs on 8 processors, jobs is 3; with --jobs 2 it is 2; it is never below
    // 1.
    const int jobs = std::max(1, std::min(n, o.jobs > 0 ? o.jobs : static_cast<int>(processors)));
    const double start = seconds();

    std::vector<Learner> learners(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        Learner& l = learners[static_cast<std::size_t>(k - 1)];
        l.k = k;
        // Each learner runs as a single shuffled run with its own seed: seed, seed+1 and so on.
        l.options = o;
        l.options.learners = 1;
        l.options.combine.clear();
        l.options.order = Order::Shuffle;
        l.options.seed = learnerSeed(o.seed, k);
        l.options.quiet = false;  // its progress lines go to its log
        l.options.echo = false;
        l.options.onProgress = nullptr;
        l.options.resume = false;  // set below for a learner that left a checkpoint
        if (!inputLearners.empty()) {
            // Learner k continues the k-th learner of the project; its explicit input files are
            // cleared, leaving projectDir to name its input.
            l.options.projectDir = inputLearners[static_cast<std::size_t>(k - 1)];
            l.options.indexFile = l.options.graphFile = l.options.patternsFile = "";
        }
        // Called before the staging directory is made, so a missing input stops the run with
        // nothing created.
        findInputs(l.options);  // a missing input is reported before anything is made
    }

    // The origin every learner will record; the output is checked against it when it loads.
    StagingDir staging(o.outputDir, o.resume);
    // What a resume must find the same: the switches, the number of learners and their inputs.
    Json runInfo;
    // The switches, the learner count and each learner's input origin must all be equal for a
    // resume to go on.
    runInfo["switches"] = switchesJson(o);
    runInfo["learners"] = n;
    Json origins = Json::array();
    {
        // Learners of one input share its digests, taken once.
        std::map<std::string, Json> known;
        // Learners with the same three input files share one originOf result, keyed by the files
        // joined by newlines.
        for (const Learner& l : learners) {
            const InputFiles in = findInputs(l.options);
            const std::string key = in.index + '\n' + in.graph + '\n' + in.patterns;
            auto found = known.find(key);
            if (found == known.end()) found = known.emplace(key, originOf(in).toJson()).first;
            origins.push_back(found->second);
        }
    }
    runInfo["origins"] = origins;
    const std::string runFile = staging.path() + "/" + LEARNERS_RUN_FILE;
    if (staging.resumed()) {
        Json before;
        try {
            std::ifstream in(runFile);
            before = Json::parse(in);
        } catch (const std::exception&) {
            throw RunError("--resume: " + runFile + " cannot be read");
        }
        // The differences are gathered into one text, joined by "; ", so that a single error names
        // them all.
        std::string differences = switchDifferences(before.value("switches", Json::object()).dump(), runInfo["switches"].dump());
        if (before.value("learners", 0) != n)
            differences += std::string(differences.empty() ? "" : "; ") + "--learners " + std::to_string(n) + " here, " +
                           std::to_string(before.value("learners", 0)) + " there";
        if (!differences.empty())
            throw RunError("--resume: the interrupted run in " + staging.path() + " had other switches (" + differences +
                           "); give the same ones to go on with it");
        if (before.value("origins", Json::array()) != origins)
            throw RunError("--resume: the interrupted run in " + staging.path() +
                           " learned from another input; give the same input to go on with it");
    } else {
        // Written under another name and renamed, so a kill never leaves a half-written run file.
        const std::string part = runFile + ".part";
        std::ofstream file(part, std::ios::out | std::ios::trunc);
        file << tessel::jsonText(runInfo, 2) << "\n";
        file.close();
        if (file.fail() || std::rename(part.c_str(), runFile.c_str()) != 0)
            throw RunError(std::string("cannot write ") + LEARNERS_RUN_FILE + " in the output directory");
    }
    // Installed only after the inputs and the run file are settled; a signal before this ends the
    // process in the default way.
    installParentHandlers();
    for (Learner& l : learners) l.options.outputDir = staging.path() + "/" + learnerName(l.k);
    // Going on: a learner whose output is whole is done; one that left a checkpoint goes on from
    // it; the others start again (a staging directory without a checkpoint holds nothing learned).
    int alreadyDone = 0;
    // On a resume, a learner whose directory is a whole output is counted as done and is never
    // launched again.
    if (staging.resumed()) {
        for (Learner& l : learners) {
            std::error_code error;
            if (fs::is_directory(l.options.outputDir, error) && tessel::isLearnerOutput(l.options.outputDir)) {
                l.started = l.finished = true;
                ++alreadyDone;
                continue;
            }
            // A leftover directory is named "." + the learner's name + ".tessel_learn-" plus
            // exactly 6 characters; one that holds a checkpoint makes the learner resume, and any
            // other leftover is removed so that it starts again.
            const std::string prefix = "." + learnerName(l.k) + ".tessel_learn-";
            for (fs::directory_iterator it(staging.path(), error), end; !error && it != end; it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (name.compare(0, prefix.size(), prefix) != 0 || name.size() != prefix.size() + 6) continue;
                if (leftoverText(it->path().string()).rfind("a checkpoint", 0) == 0) {
                    l.options.resume = true;
                } else {
                    std::error_code ignored;
                    fs::remove_all(it->path(), ignored);
                }
            }
        }
    }

    std::ostream& out = std::cout;
    out << "Learners: " << n << " over shuffled orders (seeds " << learnerSeed(o.seed, 1) << " to " << learnerSeed(o.seed, n) << "), "
        << jobs << (jobs == 1 ? " process" : " processes") << " at once"
        << (inputLearners.empty() ? std::string() : ", continuing the learners of " + o.projectDir) << "\n"
        << "Output: " << staging.output() << " (" << learnerName(1) << " ... " << learnerName(n)
        << ", each a whole output of tessel_learn; their console output in " << logName(1) << " ...)" << std::endl;
    if (staging.resumed())
        out << "Going on in " << staging.path() << ": " << alreadyDone << " of " << n << " learners had ended" << std::endl;
    else if (!o.quiet && o.checkpointEvery > 0)
        std::cerr << "tessel_learn: working in " << staging.path() << "; should this run be killed, the same command "
                  << "with --resume goes on from the learners' last checkpoints" << std::endl;

    // On a terminal, each report line starts by returning to the line's start and clearing it, so
    // it overwrites a progress line.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    int running = 0, done = alreadyDone, failed = 0;
    std::size_t next = 0;
    int forwarded = 0;  // signals passed on to the learners
    auto report = [&](const std::string& line) {
        if (!o.quiet) std::cerr << (terminal ? "\r\033[K" : "") << "tessel_learn: " << line << std::endl;
    };

    // Each pass launches what it may, forwards new signals and reaps one learner, until every
    // learner has ended or nothing is left running.
    while (done < n) {
        // Launch learners while there is room, unless stopping.
        while (signalsSeen == 0 && failed == 0 && running < jobs && next < learners.size()) {
            // Launching stops once a signal has come or a learner has failed; learners finished
            // before a resume are skipped.
            Learner& l = learners[next++];
            if (l.finished) continue;
            // Both streams are flushed before fork, or text still buffered would be written twice,
            // once by each process.
            std::cout.flush();
            std::cerr.flush();
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (pid < 0) throw RunError(std::string("cannot start a learner process: ") + std::strerror(errno));
            // The child sets its own process group and asks for SIGKILL when the parent dies, so a
            // learner never runs on alone.
            if (pid == 0) {
                // The learner: a process group of its own, so that a terminal's Ctrl-C reaches the
                // parent only, which passes it on once; its console output goes to its log.
                // A signal passed on before the learner began keeps it from learning, and it writes
                // its project as it stands.
                ::setpgid(0, 0);
                // A learner does not outlive the run: killed with it, it goes on from its
                // checkpoint when the run is resumed.
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                // If the parent died before prctl took effect, the death signal would never come;
                // another parent reveals it, and the child leaves.
                if (::getppid() != parent) ::_exit(1);
                // Replaces the parent's handlers, inherited through fork, with those of a learner.
                installSignalHandlers(nullptr);
                const std::string log = staging.path() + "/" + logName(l.k);
                // A resumed learner appends to its log; a new one truncates it.
                const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | (l.options.resume ? 0 : O_TRUNC) | O_APPEND, 0666);
                if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(1);
                ::close(fd);
                // The streams too, whatever a caller in this process pointed them at.
                std::ofstream logStream(log, std::ios::app);
                // The C++ streams get their own buffer on the log, besides the dup2 of the file
                // descriptors.
                std::cout.rdbuf(logStream.rdbuf());
                std::cerr.rdbuf(logStream.rdbuf());
                // A learner whose run throws exits with 1; _exit skips the destructors of what the
                // child inherited, such as the staging directory.
                int status = 1;
                try {
                    status = run(l.options);
                } catch (...) {
                }
                std::cout.flush();
                std::cerr.flush();
                ::_exit(status);
            }
            ::setpgid(pid, pid);
            // The parent also puts the child in its own group, so the group exists whichever
            // process runs first; kill on the pid then works either way.
            l.pid = pid;
            l.started = true;
            l.start = seconds();
            ++running;
            report(learnerName(l.k) + " of " + std::to_string(n) + " started (seed " + std::to_string(l.options.seed) + ")");
        }
        // Nothing runs and nothing may be launched: after a signal or a failure, the loop ends
        // with learners left unstarted.
        if (running == 0) break;  // stopping, and nothing left running

        // Pass each new signal on to the learners still running.
        while (forwarded < signalsSeen) {
            // Each signal counted by the handler is passed once to every running learner; the
            // second one makes them abort.
            ++forwarded;
            if (forwarded == 1)
                report(std::string(signalText(lastSignal)) + " received: every running learner finishes its current "
                       "trail and writes what it learned; learners not yet started are left out (a second signal aborts)");
            for (Learner& l : learners)
                if (l.started && !l.finished) {
                    ::kill(l.pid, lastSignal ? lastSignal : SIGINT);
                    // A lastSignal of 0 falls back to SIGINT.
                    ++l.signalsSent;
                }
        }

        int status = 0;
        // Waits for any child; a signal ends the wait with EINTR, and the loop goes round to
        // forward it.
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            throw RunError(std::string("lost track of the learner processes: ") + std::strerror(errno));
        }
        auto it = std::find_if(learners.begin(), learners.end(), [&](const Learner& l) { return l.pid == pid; });
        // A child that is not a learner is ignored.
        if (it == learners.end()) continue;
        Learner& l = *it;
        l.finished = true;
        l.seconds = seconds() - l.start;
        // A learner ended by a signal gets 128 plus its number, so kill -9 gives 137.
        l.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        --running;
        ++done;
        if (o.onProgress) o.onProgress(0, done, n);
        // 0 is a finished learner, 130 one that saved as far as it got after a signal; any other
        // status is a failure.
        if (l.status == 0 || l.status == 130) {
            const Json entry = learnerEntry(learnerName(l.k), l.options.outputDir);
            const Json final = entry.contains("final") ? entry["final"] : Json::object();
            report(learnerName(l.k) + " of " + std::to_string(n) + (l.status == 0 ? " done: " : " interrupted: ") +
                   std::to_string(numberAt<long>(final, "patterns")) + " patterns, " + std::to_string(numberAt<long>(final, "classes")) +
                   " classes (" + Progress::clockText(l.seconds) + "); " + std::to_string(done) + " of " +
                   std::to_string(n) + " learners ended");
        } else if (failed == 0) {
            // Only the first failure is recorded; the learners it kills are still reaped by the
            // loop, and their statuses are not reported.
            failed = l.k;
            // The others cannot make a whole output any more: stop them at once.
            for (Learner& other : learners)
                if (other.started && !other.finished) ::kill(other.pid, SIGKILL);
            // Moving next to the end stops any further launch.
            next = learners.size();
        }
    }

    if (failed) {
        const Learner& l = learners[static_cast<std::size_t>(failed - 1)];
        std::string why;
        // A status over 128 is a signal; otherwise the reason is the last line of the learner's
        // log, with the 21-character error prefix removed.
        if (l.status > 128) {
            why = std::string("killed by ") + (l.status - 128 == SIGKILL ? "SIGKILL (the out-of-memory killer, or kill -9)"
                                                                         : "signal " + std::to_string(l.status - 128));
        } else {
            why = lastLine(staging.path() + "/" + logName(l.k));
            if (why.rfind("tessel_learn: error: ", 0) == 0) why = why.substr(21);
        }
        // What the learners learned stays: their checkpoints and the outputs of those that ended.
        bool learned = false;
        std::error_code error;
        // A learner directory that ended, or a leftover holding a checkpoint, counts as learned,
        // and then the staging directory is kept for a resume.
        for (fs::directory_iterator it(staging.path(), error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if ((name.rfind(".learner-", 0) == 0 && leftoverText(it->path().string()).rfind("a checkpoint", 0) == 0) ||
                (name.rfind(tessel::LEARNER_DIR_PREFIX, 0) == 0 && tessel::isLearnerOutput(it->path().string())))
                learned = true;
        }
        if (learned) staging.keep();
        throw RunError(learnerName(l.k) + " failed" + (why.empty() ? std::string() : ": " + why) +
                       (learned ? "; what the learners learned is kept in " + staging.path() +
                                      ": once the cause is mended, the same command with --resume goes on from their "
                                      "last checkpoints"
                                : std::string()));
    }
    // On a second signal the staging directory is not committed, so nothing becomes the output.
    if (signalsSeen >= 2) {
        std::cerr << "tessel_learn: second signal: aborted; nothing was written" << std::endl;
        return 130;
    }

    // The learners that wrote an output; with no signal, all of them.
    Json entries = Json::array();
    std::optional<Origin> origin;
    for (const Learner& l : learners) {
        std::error_code error;
        // After a signal only learners that wrote a whole output enter the summary; unstarted ones
        // never do.
        if (!l.started || !fs::is_directory(l.options.outputDir, error) || !tessel::isLearnerOutput(l.options.outputDir)) continue;
        Json entry = learnerEntry(learnerName(l.k), l.options.outputDir);
        entry["log"] = logName(l.k);
        entries.push_back(entry);
        // The origin is taken from the first learner output found; all learned from the one input
        // checked at the start.
        if (!origin) origin = recordedOrigin(tessel::readSummary(l.options.outputDir));
    }
    if (entries.empty()) {
        std::cerr << "tessel_learn: interrupted by " << signalText(lastSignal)
                  << " before any learner wrote its project; nothing was written" << std::endl;
        return 130;
    }
    // Logs of learners never started in this call are removed.
    for (const Learner& l : learners)
        if (!l.started) {
            std::error_code ignored;
            fs::remove(staging.path() + "/" + logName(l.k), ignored);
        }

    // RUSAGE_CHILDREN sums the CPU time of every child already reaped, which is every learner that
    // ran.
    struct rusage children {};
    ::getrusage(RUSAGE_CHILDREN, &children);
    const double cpu = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                       static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    Json summary;
    summary["program"] = "tessel_learn";
    summary["version"] = versionText();
    summary["learners"] = entries;
    summary["requested"] = n;
    summary["jobs"] = jobs;
    summary["seed"] = o.seed;
    summary["mode"] = o.mode;
    if (!inputLearners.empty()) summary["continues"] = fs::absolute(o.projectDir).lexically_normal().string();
    summary["origin"] = origin ? origin->toJson() : Json(nullptr);
    summary["output"] = staging.output();
    // Without a signal every learner ended, so the run is complete.
    summary["exit_reason"] = signalsSeen ? "interrupted" : "complete";
    if (signalsSeen) summary["signal"] = signalText(lastSignal);
    summary["seconds"] = rounded(seconds() - start);
    summary["cpu_seconds"] = rounded(cpu);
    writeSummary(staging.path(), summary);
    {
        std::error_code ignored;
        // The run file is removed before commit, since the committed output is no run to go on
        // with.
        fs::remove(runFile, ignored);  // only a run to go on with needs it
    }
    // Only now does the staging directory become the output.
    staging.commit();

    out << "\n";
    printTable(out, entries);
    out << "\n" << entries.size() << " of " << n << " learners in " << Progress::clockText(seconds() - start)
        << " (" << rounded(cpu) << " CPU s); the output reads as one grammar.\n"
        << "Project: " << staging.output() << " (" << SUMMARY_FILE << ", " << learnerName(1) << " ...)" << std::endl;
    if (signalsSeen) {
        std::cerr << "tessel_learn: interrupted by " << signalText(lastSignal) << ": " << entries.size() << " of " << n
                  << " learners saved as far as they got in " << staging.output() << std::endl;
        return 130;
    }
    return 0;
}

int runCombine(const Options& o) {
    const double start = seconds();
    std::vector<std::string> sources;
    std::set<std::string> named;
    const std::string output = absoluteDirectory(o.outputDir);
    for (const std::string& dir : o.combine) {
        const std::string absolute = absoluteDirectory(dir);
        // Compared as absolute paths, so the output cannot be one of the inputs under another
        // spelling.
        if (absolute == output)
            throw RunError("--output " + o.outputDir + " is one of the outputs to combine; choose another name");
        for (const std::string& learner : learnerOutputs(dir)) {
            const std::string path = absoluteDirectory(learner);
            // Learner directories are compared by absolute path; the same one reached twice,
            // directly or through an ensemble, is refused.
            if (!named.insert(path).second) throw RunError("--combine: " + learner + " is named twice");
            sources.push_back(learner);
        }
    }
    // They must have learned from the same input.
    std::optional<Origin> first;
    for (const std::string& dir : sources) {
        const std::optional<Origin> origin = recordedOrigin(tessel::readSummary(dir));
        // A learner without a recorded origin cannot be compared, so it is refused rather than
        // assumed to match.
        if (!origin)
            throw RunError("--combine " + dir + ": its summary.json has no record of its input (an older tessel_learn); "
                           "learn it again to combine it");
        if (!first) {
            first = origin;
        } else if (!(*origin == *first)) {
            throw RunError("--combine " + dir + ": learned from another input than " + sources.front() + " (" +
                           origin->differences(*first) + ")");
        }
    }

    StagingDir staging(o.outputDir);
    Json entries = Json::array();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const std::string name = learnerName(static_cast<int>(i + 1));
        std::error_code error;
        // Copied whole, renumbered from learner 1 in the order given, whatever their names in the
        // inputs.
        fs::copy(sources[i], staging.path() + "/" + name, fs::copy_options::recursive, error);
        if (error) throw RunError("cannot copy " + sources[i] + " into the output directory: " + error.message());
        Json entry = learnerEntry(name, staging.path() + "/" + name);
        entry["source"] = absoluteDirectory(sources[i]);
        entries.push_back(entry);
    }
    Json summary;
    summary["program"] = "tessel_learn";
    summary["version"] = versionText();
    summary["learners"] = entries;
    summary["requested"] = entries.size();
    summary["combined"] = true;
    summary["origin"] = first->toJson();
    summary["output"] = staging.output();
    summary["exit_reason"] = "complete";
    summary["seconds"] = rounded(seconds() - start);
    writeSummary(staging.path(), summary);
    staging.commit();

    printTable(std::cout, entries);
    std::cout << "\nCombined " << entries.size() << " learners into " << staging.output()
              << "; the output reads as one grammar." << std::endl;
    return 0;
}

}  // namespace

// Learner k gets seed + k - 1: seed 100 gives learner 3 the seed 102.
std::uint64_t learnerSeed(std::uint64_t seed, int k) { return seed + static_cast<std::uint64_t>(k - 1); }

std::string learnerName(int k) { return std::string(tessel::LEARNER_DIR_PREFIX) + std::to_string(k); }

// Errors from combining and from the ensemble are printed here and give status 1; a single run is
// called outside the try.
int runCommand(const Options& o) {
    try {
        if (!o.combine.empty()) return runCombine(o);
        // Given a project that holds learners, each of them is continued by a learner of its own.
        if (!o.projectDir.empty() && tessel::isEnsembleDir(o.projectDir)) {
            std::vector<std::string> inputs;
            try {
                inputs = tessel::ensembleLearners(o.projectDir);
            } catch (const tessel::FatalError& e) {
                throw RunError("--project " + o.projectDir + ": " + plainMessage(e.what()));
            }
            // A --learners of 0 accepts any count; any other count must equal the project's.
            if (o.learners != 0 && o.learners != static_cast<int>(inputs.size()))
                throw RunError("--learners " + std::to_string(o.learners) + ": the project " + o.projectDir + " holds " +
                               std::to_string(inputs.size()) + " learners; each is continued by a learner of its own");
            return runEnsemble(o, inputs);
        }
        if (o.learners > 1) return runEnsemble(o, {});
    } catch (const RunError& e) {
        std::cerr << "tessel_learn: error: " << e.what() << std::endl;
        return 1;
    } catch (const std::bad_alloc&) {
        std::cerr << "tessel_learn: error: out of memory" << std::endl;
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "tessel_learn: error: " << e.what() << std::endl;
        return 1;
    }
    return run(o);
}

}  // namespace learn
