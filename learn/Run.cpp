/*
 * Runs one learning job from start to finish. It finds the input files and opens a staging output
 * directory, checking on --resume that the switches and input match the checkpoint. It then copies
 * the inputs in, moves into that directory and calls learnHere. learnHere loads the engine, runs
 * epochs over the selected trails, checkpoints as it goes, and writes the store, the pattern list
 * and the reports. run then writes the summary, commits the directory and prints the closing
 * lines. The current directory is the staging directory for the whole of learnHere, so every
 * output file is named relatively. Stage tells the error path what a failure leaves behind.
 */
#include "Run.h"

#include "Checkpoint.h"
#include "Inputs.h"
#include "Origin.h"
#include "OutputDir.h"
#include "Progress.h"
#include "Signals.h"
#include "Spell.h"
#include "Summary.h"
#include "Trails.h"

#include "patterns/PatternAcquisition.h"
#include "util/ConsoleRedirect.h"
#include "util/FatalError.h"
#include "util/NullBuffer.h"
#include "util/StateStream.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace learn {

namespace {

// The files of an output directory besides the index file.
const char* const kGraph = "graph.dat";
const char* const kPatterns = "patterns.dat";
const char* const kLearningLog = "learning.log";
const char* const kTrailLog = "trails.log";
const char* const kConsole = "console.log";
const char* const kReport = "report.txt";
const char* const kPatternList = "patterns.txt";
// The engine names its logs and reports after these project names.
const char* const kLoadName = "project";   // project.deserialized.log, project.serialized.log
const char* const kReportName = "report";  // report.vp.txt, report.forest.txt, report.sgraph.txt
// The index file is copied into the staging directory under its own base name, so run refuses an
// index whose name equals any of these output files, which would overwrite it.
const char* const kReserved[] = {kGraph,         kPatterns,          kLearningLog,        kTrailLog,
                                 kConsole,       kReport,            kPatternList,        SUMMARY_FILE,
                                 "report.vp.txt", "report.forest.txt", "report.sgraph.txt",
                                 "project.deserialized.log", "project.serialized.log"};
// How many learned patterns the closing lines spell out.
constexpr std::size_t kPatternsShown = 10;

// Monotonic seconds since the steady clock's own epoch; only differences are meaningful, which is
// why it also serves as the Progress clock.
double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// overwrite_existing lets a run that starts again in the same staging directory replace the copies
// it made before.
void copyInto(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) throw RunError("cannot copy " + from + " into the output directory: " + error.message());
}

// Replaces the file name where it stands as a word of the message (not inside another path).
void replaceName(std::string& message, const std::string& name, const std::string& replacement) {
    // An empty name would match at every position without advancing the loop. An empty
    // replacement, such as a patterns file that was never given, leaves the message unchanged.
    if (name.empty() || replacement.empty()) return;
    // A match counts only at the message start or after a space, quote or opening parenthesis. In
    // "/tmp/graph.dat", for example, the '/' before the name blocks the replacement.
    auto boundaryBefore = [&](std::size_t at) { return at == 0 || std::string(" '(\"").find(message[at - 1]) != std::string::npos; };
    auto boundaryAfter = [&](std::size_t at) {
        return at == message.size() || std::string(" :'),\"").find(message[at]) != std::string::npos;
    };
    for (std::size_t at = message.find(name); at != std::string::npos; at = message.find(name, at)) {
        if (boundaryBefore(at) && boundaryAfter(at + name.size())) {
            message.replace(at, name.size(), replacement);
            // Skipping past the replacement keeps a replacement path that itself ends in the name
            // from being matched again.
            at += replacement.size();
        } else {
            at += name.size();
        }
    }
}

// A loading failure in the words of the files the user named (the engine read the copies).
std::string loadMessage(std::string message, const InputFiles& in, const std::string& indexName) {
    // Drops the engine's 7-character "Error: " prefix so the message reads as this tool's own.
    if (message.rfind("Error: ", 0) == 0) message.erase(0, 7);
    // The engine's vertex overflow message is reworded around the user's graph file, keeping the
    // original text in parentheses.
    if (message.rfind("Number of vertices exceed", 0) == 0)
        return in.graph + ": a vertex id passes the graph's " + std::to_string(MAX_VERTICES) + " vertices (" + message +
               ")";
    replaceName(message, kGraph, in.graph);
    replaceName(message, kPatterns, in.patterns);
    // indexName is the base name the index copy carries, so it is mapped back to the path the user
    // gave.
    replaceName(message, indexName, in.index);
    return message;
}


Counts countsOf(const PatternAcquisition& project) {
    return Counts{static_cast<long>(project.patterns.byId.size()), static_cast<long>(project.patterns.classes.size())};
}

// The room left on the filesystem of a directory, if the system says.
std::optional<std::uint64_t> freeBytes(const std::string& dir) {
    struct statvfs fsInfo;
    if (::statvfs(dir.c_str(), &fsInfo) != 0) return std::nullopt;
    // Blocks available to unprivileged users times the fragment size; for example, 1000 blocks of
    // 4096 bytes give 4,096,000 bytes.
    return static_cast<std::uint64_t>(fsInfo.f_bavail) * fsInfo.f_frsize;
}

// Whether the filesystem of a directory has (almost) no room left.
bool diskFull(const std::string& dir) {
    const auto room = freeBytes(dir);
    // The threshold is 64 KiB (64 << 10 = 65536 bytes). Room the system cannot report counts as
    // not full.
    return room && *room < (std::uint64_t{64} << 10);
}

// The size of a file; 0 when it is missing or unnamed.
std::uint64_t sizeOf(const std::string& name) {
    std::error_code error;
    const auto size = fs::file_size(name, error);
    // A missing file gives 0, so warnOfSpace leaves it out of its estimate instead of failing.
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// The reason of a failed write in the current directory where the system gives one that a user
// can act on; a stream that failed earlier keeps no errno, but a full filesystem shows.
std::string writeReason() {
    // errno is read before anything else can change it. Only the listed codes are reported, since
    // a user can act on them. Otherwise a nearly full current directory is reported as ENOSPC, and
    // anything else gives an empty reason.
    const int error = errno;
    if (error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG || error == EROFS)
        return std::string(": ") + std::strerror(error);
    return diskFull(".") ? std::string(": ") + std::strerror(ENOSPC) : std::string();
}

void closeChecked(std::ofstream& file, const std::string& name) {
    // errno is cleared first, so a stale value from an earlier call is not given as the reason.
    // close() flushes, and fail() also reflects an earlier write failure.
    errno = 0;
    file.close();
    if (file.fail()) throw RunError("cannot write " + name + " in the output directory" + writeReason());
}

// Warns when the staging directory's filesystem has less room than the run will probably take:
// the copies of the input, the learned graph and store, a checkpoint and the one replacing it,
// and the logs (which grow with the graph).
void warnOfSpace(const std::string& dir, const InputFiles& in) {
    const auto room = freeBytes(dir);
    if (!room) return;
    const std::uint64_t available = *room;
    const std::uint64_t graph = sizeOf(in.graph), patterns = sizeOf(in.patterns);
    // The estimate is 8 times the graph plus 4 times the patterns plus 1 MiB. A 10 MiB graph and a
    // 2 MiB patterns file give 80 + 8 + 1 = 89 MiB.
    const std::uint64_t needed = 8 * graph + 4 * patterns + (std::uint64_t{1} << 20);
    if (available >= needed) return;
    auto mib = [](std::uint64_t bytes) {
        char text[32];
        // Divides by 1 << 20; for example, 3,145,728 bytes print as "3.0 MiB".
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
        return std::string(text);
    };
    std::cerr << "tessel_learn: warning: " << dir << " has " << mib(available) << " free; this run may need about "
              << mib(needed) << " (its graph file has " << mib(graph) << "); should the disk fill, the learned store "
              << "and graph are written before the logs and kept" << std::endl;
}

std::string plural(long n, const char* one, const char* many) {
    // Only exactly 1 takes the singular; 0 gives "0 patterns".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What learning did, and the learned project written in the current directory.
struct Outcome {
    // The record of this session. learnHere leaves its seconds at the earlier sessions' total, and
    // run adds the current session's time.
    RunRecord record;
    // At most kPatternsShown entries, and only for ids that were not loaded from the input.
    std::vector<std::string> firstPatterns;  // "P<id>  spelled"
    // The stop signal seen when learning ended, or 0 when there was none.
    int signal = 0;
};

// How far a run got, for what a failure keeps.
struct Stage {
    bool checkpointed = false;  // a whole checkpoint is in the staging directory
    bool stored = false;        // the learned store and graph are written
    std::string place;          // of the last checkpoint
};

// Cuts a file back to the length it had at a checkpoint (what was written after it is written again).
void cutTo(const char* name, std::uint64_t bytes) {
    std::error_code error;
    const auto size = fs::file_size(name, error);
    // Only shrinks a file. A shorter or missing file is left as it is, and errors are ignored.
    if (!error && size > bytes) fs::resize_file(name, bytes, error);
}

// Works in the current (staging) directory on the copied inputs. It fills stage as outputs become
// safe, throws RunError on failure, and uses runStart to add this session's time to the seconds a
// checkpoint saves.
Outcome learnHere(const Options& o, const InputFiles& in, const std::string& indexName, std::ostream& out,
                  const Checkpoint* resume, const std::string& switches, const Origin& origin, Stage& stage,
                  double runStart) {
    Outcome outcome;
    RunRecord& record = outcome.record;
    DriverState state;
    // On resume, the driver state and run record continue from the checkpoint.
    if (resume) {
        state = resume->driver;
        record = state.record;
    }
    // Input paths and origin are set afresh each session, over whatever the checkpoint held.
    record.indexFile = in.index;
    record.graphFile = in.graph;
    record.patternsFile = in.patterns;
    record.origin = origin;
    const std::string originText = origin.toJson().dump();
    // A resumed run appends to its logs so the earlier part is kept; a new run truncates them.
    const std::ios::openmode logMode = std::ios::out | (resume ? std::ios::app : std::ios::trunc);
    if (resume) {
        // Output written after the checkpoint will be produced again by the resumed work, so each
        // log is cut back to its recorded length. console.log exists only when not echoing.
        cutTo(kLearningLog, state.logBytes);
        cutTo(kTrailLog, state.trailLogBytes);
        if (!o.echo) cutTo(kConsole, state.consoleBytes);
    }

    std::ofstream console;
    std::unique_ptr<tessel::ConsoleRedirect> redirect;
    // Without --echo, the engine's standard output goes into console.log. redirect is reset near
    // the end, before console is closed.
    if (!o.echo) {
        console.open(kConsole, logMode);
        if (!console) throw RunError(std::string("cannot create ") + kConsole + " in the output directory");
        redirect = std::make_unique<tessel::ConsoleRedirect>(console.rdbuf());
    }

    std::unique_ptr<PatternAcquisition> project;
    try {
        if (resume) {
            // The engine state starts at engineOffset within the checkpoint bytes. The file name
            // lets the reader word its failures.
            tessel::StateReader reader(resume->bytes.data() + resume->engineOffset,
                                       resume->bytes.size() - resume->engineOffset, resume->file);
            project = std::make_unique<PatternAcquisition>(indexName, "", kLoadName, reader);
            // Trailing bytes mean the checkpoint does not match this loader, so resuming fails.
            if (!reader.atEnd()) reader.fail("bytes follow the learning state");
        } else {
            project = std::make_unique<PatternAcquisition>(indexName, "", kLoadName);
        }
    } catch (const tessel::FatalError& e) {
        // Resume failures are about the checkpoint and pass through as they are. Load failures are
        // reworded in terms of the user's file names.
        throw RunError(resume ? std::string(e.what()) : loadMessage(e.what(), in, indexName));
    }
    RepDataStruct& graph = *project->graph;
    if (graph.index_size() > MAX_VERTICES)
        throw RunError(in.index + ": the lexicon has " + std::to_string(graph.index_size()) + " entries, more than the graph's " +
                       std::to_string(MAX_VERTICES) + " vertices");
    // Learned patterns need ids above uniqueId, so ids already at MAX_VERTICES - 1 or beyond leave
    // no room. The patterns file is named when one was given, otherwise the graph.
    if (graph.uniqueId >= MAX_VERTICES - 1)
        throw RunError((in.patterns.empty() ? in.graph : in.patterns) + ": ids reach " + std::to_string(graph.uniqueId) +
                       ", leaving no free id below the graph's " + std::to_string(MAX_VERTICES) + " vertices");

    const Parameters& p = o.parameters;
    project->windowLength = p.windowLength;
    project->coverage = p.coverage;
    project->eta = p.eta;
    project->minSignificance = p.minSignificance;
    project->minPatternLength = p.minPatternLength;
    project->flowThreshold = p.flowThreshold;
    project->maxScoredLength = p.maxScoredLength;
    project->boundaryMode = p.boundaryMode;
    project->skipEmptyWords = p.skipEmptyWords;
    project->sourceTrailsOnly = p.sourceTrailsOnly != 0;
    project->rewiringMode = p.rewiringMode;
    project->maxIterationsPerPath = p.maxIterationsPerPath;
    project->verbosity = p.verbosity;
    // Settings that belong to generalisation take 0 (classBothSides false) outside
    // MODE_GENERALISE. With unitCosine 0, the top-level classification after each epoch is
    // skipped.
    project->classCosine = o.mode == MODE_GENERALISE ? p.classCosine : 0;
    project->classBothSides = o.mode == MODE_GENERALISE && p.classSides == "both";
    project->expandCosine = o.mode == MODE_GENERALISE ? p.expandCosine : 0;
    project->finalShare = o.mode == MODE_GENERALISE ? p.finalShare : 0;
    project->unitCosine = o.mode == MODE_GENERALISE ? p.unitCosine : 0;
    project->unitRounds = p.unitRounds;

    // Trails are selected only at the start of learning. A resumed run reuses the saved selection
    // and counts.
    if (!resume) {
        const std::vector<Trail> trails = listTrails(graph);
        state.selected = selectTrails(trails, o.trails);
        // An empty selection is an error only when --trails was given. Otherwise it means the
        // graph has no trails, and the run ends with "no trails".
        if (o.trails && state.selected.empty())
            throw RunError("--trails " + std::to_string(o.trails->first) + ":" + std::to_string(o.trails->last) +
                           ": the graph has no trail numbered so" +
                           (trails.empty() ? std::string(" (it has no trails)")
                                           : " (its trails are numbered " + std::to_string(trails.front().number) +
                                                 " to " + std::to_string(trails.back().number) + ")"));
        record.trailsInGraph = static_cast<long>(trails.size());
        record.searchPaths = static_cast<long>(state.selected.size());
    }
    const std::vector<Trail>& selected = state.selected;

    std::ofstream log(kLearningLog, logMode);
    std::ofstream trailLog(kTrailLog, logMode);
    if (!log || !trailLog) throw RunError("cannot create the logs in the output directory");

    if (!resume) {
        // The initial size is measured only at the start. It is clamped into int range for the
        // engine, while the record keeps the full long; 3,000,000,000 bits, for example, become
        // INT_MAX.
        const long bits = project->file_t_size(log);
        project->initialSize = static_cast<int>(std::clamp(bits, 0L, static_cast<long>(INT_MAX)));
        record.initialSizeBits = bits;
    }
    {
        std::ostringstream parameters;
        if (resume) {
            // The console had them when the run began.
            tessel::NullBuffer none;
            // On resume, the engine's own console copy of the parameters is sent to a null buffer,
            // while the text still reaches out.
            tessel::ConsoleRedirect quiet(&none);
            project->printParameters(parameters);
        } else {
            project->printParameters(parameters);
        }
        out << parameters.str();
        // A resumed log already holds the parameters from its first session.
        if (!resume) log << parameters.str() << '\n';
        out << "Search paths: " << selected.size() << " of the graph's " << record.trailsInGraph << " trails"
            << (o.trails ? " (--trails " + std::to_string(o.trails->first) + ":" + std::to_string(o.trails->last) + ")"
                         : std::string())
            << ", " << (o.order == Order::Shuffle ? "shuffled (seed " + std::to_string(o.seed) + ")" : "in corpus order")
            << ", " << (o.epochs > 0 ? "at most " + plural(o.epochs, "epoch", "epochs") : "epochs until none stores a pattern")
            << ", rewiring " << (o.rewire ? "on" : "off") << std::endl;
    }
    // The mark goes into both logs and the engine's standard output, so each shows where the
    // resumed output begins. Every resume adds an entry to resumedFrom.
    if (resume) {
        const std::string mark = "=== tessel_learn: resumed from the checkpoint of " + placeText(state) + ", " +
                                 project->mytime();
        out << "Resumed from the checkpoint of " << placeText(state) << std::endl;
        record.resumedFrom.push_back(placeText(state));
        log << mark;
        trailLog << mark;
        std::cout << mark;
    }

    // Ids present before learning began. They are kept in the state, so a resumed run can still
    // tell learned patterns from loaded ones when choosing the first learned patterns.
    std::set<long> loadedIds;
    if (resume) {
        loadedIds.insert(state.loadedIds.begin(), state.loadedIds.end());
    } else {
        const Counts initial = countsOf(*project);
        record.initialPatterns = initial.patterns;
        record.initialClasses = initial.classes;
        for (const auto& entry : project->patterns.byId) loadedIds.insert(entry.first);
        state.loadedIds.assign(loadedIds.begin(), loadedIds.end());
    }

    // Quiet gives no progress, a terminal gets a redrawn line, and anything else gets plain lines.
    Progress progress(std::cerr,
                      o.quiet ? Progress::Style::None
                              : (::isatty(STDERR_FILENO) ? Progress::Style::Terminal : Progress::Style::Lines),
                      seconds);
    // A resumed run continues the saved generator state, so its later shuffles follow the same
    // sequence as an uninterrupted run.
    Random random(resume ? state.random : o.seed);
    // Time spent by earlier sessions, from the checkpoint.
    const double previousSeconds = state.seconds;

    // A checkpoint of the state as it stands; one that cannot be written leaves the last one and
    // a warning, and learning goes on.
    bool warned = false;
    tessel::StateWriter checkpointBytes;
    auto checkpoint = [&]() {
        // A non-positive --checkpoint-every turns checkpoints off entirely.
        if (o.checkpointEvery <= 0) return;
        state.random = random.state();
        state.record = record;
        // Total learning time so far: earlier sessions plus this one.
        state.seconds = previousSeconds + (seconds() - runStart);
        // The flushes come first, so the recorded sizes cover everything written; cutTo trims back
        // to these sizes on resume.
        log.flush();
        trailLog.flush();
        std::cout.flush();
        state.logBytes = sizeOf(kLearningLog);
        state.trailLogBytes = sizeOf(kTrailLog);
        state.consoleBytes = o.echo ? 0 : sizeOf(kConsole);
        try {
            writeCheckpoint(switches, originText, state, project.get(), checkpointBytes);
            stage.checkpointed = true;
            stage.place = placeText(state);
            // A success clears warned, so a later run of failures warns once again.
            warned = false;
        } catch (const RunError& e) {
            // Only the first of consecutive failures warns, so a repeated cause does not flood
            // standard error.
            if (!warned)
                std::cerr << "tessel_learn: warning: " << e.what() << "; learning goes on"
                          << (stage.checkpointed ? " (the checkpoint of " + stage.place + " stands)" : std::string())
                          << std::endl;
            warned = true;
        }
    };
    if (!resume) {
        if (o.checkpointEvery > 0 && !o.quiet)
            std::cerr << "tessel_learn: working in " << fs::current_path().string() << "; should this run be killed, "
                      << "the same command with --resume goes on from its last checkpoint" << std::endl;
    }

    // Without trails the loop below does not run, and the outputs are written unchanged.
    if (selected.empty()) record.exitReason = "no trails";
    // Starts at the saved epoch and stops once an epoch marks the run finished or an epoch ends
    // incomplete.
    for (long epoch = state.epoch; !selected.empty() && !state.finished; ++epoch) {
        // The bound is checked before each epoch; with --epochs 3, the loop stops on reaching
        // epoch 4.
        if (o.epochs > 0 && epoch > o.epochs) {
            record.exitReason = "epochs";
            break;
        }
        if (stopSignal()) {
            record.exitReason = "interrupted";
            break;
        }
        // Only a new epoch draws a fresh order and resets its record. An epoch resumed midway
        // keeps its saved order, done count and starting counts.
        if (!state.midEpoch) {
            state.order = selected;
            if (o.order == Order::Shuffle) shuffleTrails(state.order, random);
            state.partial = EpochRecord();
            state.partial.epoch = epoch;
            state.before = countsOf(*project);
            state.done = 0;
        }
        state.epoch = epoch;
        state.midEpoch = true;
        const std::vector<Trail>& order = state.order;
        EpochRecord& e = state.partial;
        // Start is moved back by the time the epoch had already taken, so seconds() - start is the
        // epoch's total. With 40 s saved and a clock at 100, start is 60, and at 130 the epoch has
        // taken 70 s.
        const double start = seconds() - e.seconds;
        progress.startEpoch(epoch, o.epochs, static_cast<long>(order.size()));
        long& done = state.done;
        // Resumes after the paths already done in this epoch.
        for (std::size_t i = static_cast<std::size_t>(done); i < order.size(); ++i) {
            const Trail& t = order[i];
            if (stopSignal()) break;
            RepDataStruct::OutEdgeIter first;
            // A trail whose first edge id the graph does not resolve is skipped but still counts
            // as done.
            if (graph.eid2edgeIter(t.firstEdge, first)) {
                project->startEdgeId = t.firstEdge;
                // Only calls that return true count as storing calls, and only those trigger
                // rewiring when --rewire is on.
                if (project->process(log, trailLog)) {
                    ++e.storingCalls;
                    if (o.rewire) project->rewireExistingPatterns(log);
                }
            }
            ++done;
            progress.update(done, countsOf(*project));
            if (o.onProgress) o.onProgress(epoch, done, static_cast<long>(order.size()));
            // Checkpoints come every N paths but not on the last path, whose checkpoint follows
            // the epoch. With N = 50 and 120 paths, they fall at 50 and 100. None is taken while a
            // stop signal is pending. e.seconds is updated first so the checkpoint carries the
            // epoch's elapsed time.
            if (o.checkpointEvery > 0 && done % o.checkpointEvery == 0 && done < static_cast<long>(order.size()) &&
                !stopSignal()) {
                e.seconds = seconds() - start;
                checkpoint();
            }
        }
        const Counts after = countsOf(*project);
        e.trails = done;
        // An epoch cut short by a signal is incomplete; it is still recorded, and then the run
        // stops as interrupted.
        e.complete = done == static_cast<long>(order.size());
        e.newPatterns = after.patterns - state.before.patterns;
        e.newClasses = after.classes - state.before.classes;
        e.patterns = after.patterns;
        e.classes = after.classes;
        e.seconds = seconds() - start;
        progress.endEpoch(done, after, e.newPatterns, e.seconds);
        record.epochs.push_back(e);
        if (!e.complete) {
            record.exitReason = "interrupted";
            break;
        }
        // A complete epoch ends with the top level grouped into classes, so that the next one
        // learns over them (an interrupted one leaves the trails as learning left them).
        if (project->unitCosine > 0) {
            const long made = project->classifyTopLevel(log);
            record.unitClasses += made;
            record.epochs.back().unitClasses = made;
        }
        // The epoch is closed, so a checkpoint from here resumes at the start of the next epoch.
        state.midEpoch = false;
        state.epoch = epoch + 1;
        state.done = 0;
        state.order.clear();
        // An epoch without a storing call means convergence. A non-empty exit reason finishes the
        // run; the --epochs bound is checked at the top of the loop instead.
        if (e.storingCalls == 0) record.exitReason = "converged";
        state.finished = !record.exitReason.empty();
        if (!stopSignal()) checkpoint();
        if (state.finished) break;
    }
    // The signal name is recorded only when the signal actually interrupted learning.
    outcome.signal = stopSignal();
    if (outcome.signal && record.exitReason == "interrupted") record.signal = signalName(outcome.signal);
    if (project->unitCosine > 0) out << "Classes of the top level: " << record.unitClasses << std::endl;

    // The learned project: the copy of the input graph goes first, so that a graph file that
    // could not be written shows as a missing one.
    auto writeStore = [&]() -> std::string {
        // The graph copy is removed before serializing, so a failed write shows up as a missing
        // file in the check below.
        std::error_code ignored;
        fs::remove(kGraph, ignored);
        // errno is cleared so writeReason sees only this write's error.
        errno = 0;
        try {
            project->serialize(0, 0, "", true);
        } catch (const tessel::FatalError& e) {
            const std::string message = e.what();
            return message.rfind("Error: ", 0) == 0 ? message.substr(7) : message;
        }
        if (!fs::exists(kGraph)) return std::string("cannot write ") + kGraph + " in the output directory" + writeReason();
        return std::string();
    };
    std::string failure = writeStore();
    // A stream that failed while writing means the logs are incomplete anyway.
    const bool logsFailed = !log || !trailLog || (!o.echo && !console);
    // Giving up the logs is worth it only when they failed or the disk is nearly full. Even when
    // the second write succeeds, the run still ends in an error, with stored set so the caller
    // keeps the directory.
    if (!failure.empty() && (logsFailed || diskFull("."))) {
        // The logs took the room the store needs; they are cut short anyway, so they give it up
        // and the store is written again.
        log.close();
        trailLog.close();
        if (!o.echo) console.close();
        std::error_code ignored;
        for (const char* file : {kLearningLog, kTrailLog, kConsole}) fs::resize_file(file, 0, ignored);
        // The unfinished checkpoint file also holds room, so it is removed too.
        fs::remove("checkpoint.dat.part", ignored);
        const std::string second = writeStore();
        if (!second.empty()) throw RunError(second);
        stage.stored = true;
        throw RunError("the output directory's filesystem is full (" + failure +
                       "); the logs, cut short by it, were emptied to make room for the learned store");
    }
    if (!failure.empty()) throw RunError(failure);
    stage.stored = true;

    {
        std::ofstream list(kPatternList, std::ios::out | std::ios::trunc);
        writePatternList(*project, list);
        closeChecked(list, kPatternList);
    }
    // Lists at most kPatternsShown learned patterns in the store's own order, skipping empty
    // entries and loaded ids.
    for (const auto& [id, pattern] : project->patterns.byId) {
        if (outcome.firstPatterns.size() == kPatternsShown) break;
        if (pattern && !loadedIds.count(id))
            outcome.firstPatterns.push_back("P" + std::to_string(id) + "  " + spellPattern(*project, *pattern));
    }
    // The engine names its reports after projectName, which gives the report.* names that
    // kReserved protects.
    project->projectName = kReportName;
    {
        std::ofstream report(kReport, std::ios::out | std::ios::trunc);
        try {
            project->print(report);
            project->printSemanticGraph(&project->patterns);
        } catch (const tessel::FatalError& e) {
            throw RunError(e.what());
        }
        closeChecked(report, kReport);
    }
    // The engine is released and the redirect removed before the logs and console.log are closed.
    project.reset();
    redirect.reset();
    closeChecked(log, kLearningLog);
    closeChecked(trailLog, kTrailLog);
    if (!o.echo) closeChecked(console, kConsole);
    // Only earlier sessions' time is set here; run adds this session's, including writing the
    // outputs.
    record.seconds = previousSeconds;
    return outcome;
}

}  // namespace

// Returns 0 on success, 130 when a signal stopped learning, and 1 after printing any failure as a
// single error line.
int run(const Options& o) {
    std::ostream out(std::cout.rdbuf());  // standard output, wherever std::cout points later
    const double start = seconds();
    try {
        const InputFiles in = findInputs(o);
        const std::string indexName = fs::path(in.index).filename().string();
        for (const char* reserved : kReserved)
            if (indexName == reserved)
                throw RunError("the index file " + in.index + " would clash with the output file " + reserved +
                               "; rename it");

        // With --resume, the staging directory may already exist and hold a checkpoint.
        StagingDir staging(o.outputDir, o.resume);
        const std::string switches = switchesJson(o).dump();
        const Origin origin = originOf(in);
        const std::string originText = origin.toJson().dump();
        std::optional<Checkpoint> checkpoint;
        bool startAgain = false;  // resumed from the start of learning
        if (staging.resumed()) {
            checkpoint = readCheckpoint(staging.path() + "/" + CHECKPOINT_FILE);
            // Resuming needs the same switches and the same input. Either mismatch fails before
            // anything is copied or learned.
            const std::string differences = switchDifferences(checkpoint->switches, switches);
            if (!differences.empty())
                throw RunError("--resume: the interrupted run in " + staging.path() + " had other switches (" +
                               differences + "); give the same ones to go on with it");
            if (checkpoint->origin != originText) {
                std::string why = "its input differs";
                try {
                    // The saved origin is parsed again to name the exact differences; if it cannot
                    // be parsed, the general wording stays.
                    const auto j = nlohmann::ordered_json::parse(checkpoint->origin);
                    if (const auto recorded = recordedOrigin(nlohmann::ordered_json{{"origin", j}}))
                        why = recorded->differences(origin);
                } catch (const std::exception&) {
                }
                throw RunError("--resume: the interrupted run in " + staging.path() + " learned from another input (" +
                               why + "); give the same input to go on with it");
            }
        }
        // A checkpoint that is only the starting mark holds no learning state, so the run starts
        // again from the beginning in the same directory.
        if (checkpoint && checkpoint->driver.fresh) {
            startAgain = true;
            checkpoint.reset();
        }
        // Handlers are told the staging path; it is cleared with setStagingDir(nullptr) once the
        // directory is committed or kept.
        installSignalHandlers(staging.path().c_str());
        // From here on, all output names are relative to the staging directory.
        if (::chdir(staging.path().c_str()) != 0) throw RunError("cannot enter " + staging.path());
        if (!staging.resumed() || startAgain) {
            // First a mark with the switches and input only: a run killed from now on can be
            // resumed (from the start, until the first checkpoint with a learning state).
            if (o.checkpointEvery > 0) {
                // The mark is written before the copies, so a run killed during copying can
                // already be resumed.
                DriverState mark;
                mark.fresh = true;
                tessel::StateWriter bytes;
                try {
                    writeCheckpoint(switches, originText, mark, nullptr, bytes);
                } catch (const RunError& e) {
                    std::cerr << "tessel_learn: warning: " << e.what() << "; learning goes on" << std::endl;
                }
            }
            copyInto(in.graph, staging.path() + "/" + kGraph);
            copyInto(in.index, staging.path() + "/" + indexName);
            if (!in.patterns.empty()) {
                copyInto(in.patterns, staging.path() + "/" + kPatterns);
            } else if (startAgain) {
                std::error_code ignored;
                // A patterns copy left by the earlier attempt would otherwise be loaded as input.
                fs::remove(staging.path() + "/" + kPatterns, ignored);
            }
            warnOfSpace(staging.path(), in);
        }
        if (staging.resumed() && !o.quiet)
            std::cerr << "tessel_learn: going on in " << staging.path() << " from the checkpoint of "
                      << (checkpoint ? placeText(checkpoint->driver) : std::string("the start of learning")) << std::endl;

        Stage stage;
        Outcome outcome;
        try {
            // The start time covers setup and copying as well, so run's timing includes them.
            outcome = learnHere(o, in, indexName, out, checkpoint ? &*checkpoint : nullptr, switches, origin, stage, start);
            // The checkpoint's bytes are no longer needed once learning has returned.
            checkpoint.reset();
            RunRecord& record = outcome.record;
            record.output = staging.output();
            record.seconds += seconds() - start;
            std::ofstream summary(SUMMARY_FILE, std::ios::out | std::ios::trunc);
            summary << summaryJson(o, outcome.record);
            closeChecked(summary, SUMMARY_FILE);
        } catch (const RunError& e) {
            // What was learned stays where it is, and the message says where.
            if (stage.stored || stage.checkpointed || staging.resumed()) {
                staging.keep();
                setStagingDir(nullptr);
                std::string kept;
                if (stage.stored)
                    kept = "; the learned store and graph were written first and are kept in " + staging.path() +
                           " (" + kPatterns + ", " + kGraph + ")";
                else
                    kept = "; nothing learned could be written, and " + staging.path() + " is kept";
                if (stage.checkpointed)
                    kept += "; once the cause is mended, the same command with --resume goes on from the checkpoint of " +
                            stage.place;
                else if (staging.resumed())
                    kept += "; once the cause is mended, the same command with --resume goes on from its last checkpoint";
                // Out of the kept directory, so that nothing holds it; the error above is the one to tell.
                [[maybe_unused]] const int left = ::chdir("/");
                throw RunError(e.what() + kept);
            }
            throw;
        }
        std::error_code ignored;
        // A committed project carries no checkpoint; it is removed before leaving the directory.
        fs::remove(CHECKPOINT_FILE, ignored);
        if (::chdir("/") != 0) throw RunError("cannot leave " + staging.path());
        staging.commit();
        setStagingDir(nullptr);

        RunRecord& record = outcome.record;
        // When no epoch ran, the final counts equal the initial ones, so zero learned patterns are
        // reported.
        const long patterns = record.epochs.empty() ? record.initialPatterns : record.epochs.back().patterns;
        const long classes = record.epochs.empty() ? record.initialClasses : record.epochs.back().classes;
        long trailsDone = 0;
        for (const EpochRecord& e : record.epochs) trailsDone += e.trails;
        out << "\nLearned " << plural(patterns - record.initialPatterns, "pattern", "patterns") << " and "
            << plural(classes - record.initialClasses, "equivalence class", "equivalence classes") << " in "
            << plural(static_cast<long>(record.epochs.size()), "epoch", "epochs") << " ("
            << plural(trailsDone, "search path", "search paths") << ", " << Progress::clockText(record.seconds)
            << "); the store holds " << plural(patterns, "pattern", "patterns") << " and "
            << plural(classes, "class", "classes") << ".\n";
        // Any exit reason not listed is treated as an interruption and named by its signal.
        out << "Stopped: "
            << (record.exitReason == "epochs"      ? "after --epochs " + std::to_string(o.epochs)
                : record.exitReason == "converged" ? std::string("an epoch stored no pattern")
                : record.exitReason == "no trails" ? std::string("the graph has no trails")
                                                   : "interrupted by " + record.signal)
            << "\n";
        if (!outcome.firstPatterns.empty()) {
            out << "First learned patterns:\n";
            for (const std::string& line : outcome.firstPatterns) out << "  " << line << "\n";
        }
        out << "Project: " << staging.output() << " (" << indexName << ", " << kGraph << ", " << kPatterns
            << "; reports: " << kReport << ", " << kPatternList << ", " << SUMMARY_FILE << ")" << std::endl;

        if (outcome.signal) {
            std::cerr << "tessel_learn: interrupted by " << signalName(outcome.signal)
                      << ": the project learned so far is in " << staging.output() << std::endl;
            // 130 is returned for an interruption even though the project was committed.
            return 130;
        }
        return 0;
    } catch (const RunError& e) {
        std::cerr << "tessel_learn: error: " << e.what() << std::endl;
    } catch (const std::bad_alloc&) {
        std::cerr << "tessel_learn: error: out of memory" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "tessel_learn: error: " << e.what() << std::endl;
    }
    return 1;
}

}  // namespace learn
