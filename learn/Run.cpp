#include "Run.h"

#include "Inputs.h"
#include "OutputDir.h"
#include "Progress.h"
#include "Signals.h"
#include "Spell.h"
#include "Summary.h"
#include "Trails.h"

#include "patterns/PatternAcquisition.h"
#include "util/ConsoleRedirect.h"
#include "util/FatalError.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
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
const char* const kReserved[] = {kGraph,         kPatterns,          kLearningLog,        kTrailLog,
                                 kConsole,       kReport,            kPatternList,        SUMMARY_FILE,
                                 "report.vp.txt", "report.forest.txt", "report.sgraph.txt",
                                 "project.deserialized.log", "project.serialized.log"};
// How many learned patterns the closing lines spell out.
constexpr std::size_t kPatternsShown = 10;

double seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void copyInto(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) throw RunError("cannot copy " + from + " into the output directory: " + error.message());
}

// Replaces the file name where it stands as a word of the message (not inside another path).
void replaceName(std::string& message, const std::string& name, const std::string& replacement) {
    if (name.empty() || replacement.empty()) return;
    auto boundaryBefore = [&](std::size_t at) { return at == 0 || std::string(" '(\"").find(message[at - 1]) != std::string::npos; };
    auto boundaryAfter = [&](std::size_t at) {
        return at == message.size() || std::string(" :'),\"").find(message[at]) != std::string::npos;
    };
    for (std::size_t at = message.find(name); at != std::string::npos; at = message.find(name, at)) {
        if (boundaryBefore(at) && boundaryAfter(at + name.size())) {
            message.replace(at, name.size(), replacement);
            at += replacement.size();
        } else {
            at += name.size();
        }
    }
}

// A loading failure in the words of the files the user named (the engine read the copies).
std::string loadMessage(std::string message, const InputFiles& in, const std::string& indexName) {
    if (message.rfind("Error: ", 0) == 0) message.erase(0, 7);
    if (message.rfind("Number of vertices exceed", 0) == 0)
        return in.graph + ": a vertex id passes the graph's " + std::to_string(MAX_VERTICES) + " vertices (" + message +
               ")";
    replaceName(message, kGraph, in.graph);
    replaceName(message, kPatterns, in.patterns);
    replaceName(message, indexName, in.index);
    return message;
}


Counts countsOf(const PatternAcquisition& project) {
    return Counts{static_cast<long>(project.patterns.byId.size()), static_cast<long>(project.patterns.classes.size())};
}

void closeChecked(std::ofstream& file, const std::string& name) {
    file.close();
    if (file.fail()) throw RunError("cannot write " + name + " in the output directory");
}

std::string plural(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What learning did, and the learned project written in the current directory.
struct Outcome {
    RunRecord record;
    std::vector<std::string> firstPatterns;  // "P<id>  spelled"
    int signal = 0;
};

Outcome learnHere(const Options& o, const InputFiles& in, const std::string& indexName, std::ostream& out) {
    Outcome outcome;
    RunRecord& record = outcome.record;
    record.indexFile = in.index;
    record.graphFile = in.graph;
    record.patternsFile = in.patterns;
    record.origin = originOf(in);

    std::ofstream console;
    std::unique_ptr<tessel::ConsoleRedirect> redirect;
    if (!o.echo) {
        console.open(kConsole, std::ios::out | std::ios::trunc);
        if (!console) throw RunError(std::string("cannot create ") + kConsole + " in the output directory");
        redirect = std::make_unique<tessel::ConsoleRedirect>(console.rdbuf());
    }

    std::unique_ptr<PatternAcquisition> project;
    try {
        project = std::make_unique<PatternAcquisition>(indexName, "", kLoadName);
    } catch (const tessel::FatalError& e) {
        throw RunError(loadMessage(e.what(), in, indexName));
    }
    RepDataStruct& graph = *project->graph;
    if (graph.index_size() > MAX_VERTICES)
        throw RunError(in.index + ": the lexicon has " + std::to_string(graph.index_size()) + " entries, more than the graph's " +
                       std::to_string(MAX_VERTICES) + " vertices");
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
    project->classCosine = o.mode == MODE_GENERALISE ? p.classCosine : 0;
    project->unitCosine = o.mode == MODE_GENERALISE ? p.unitCosine : 0;
    project->unitRounds = p.unitRounds;

    const std::vector<Trail> trails = listTrails(graph);
    const std::vector<Trail> selected = selectTrails(trails, o.trails);
    if (o.trails && selected.empty())
        throw RunError("--trails " + std::to_string(o.trails->first) + ":" + std::to_string(o.trails->last) +
                       ": the graph has no trail numbered so" +
                       (trails.empty() ? std::string(" (it has no trails)")
                                       : " (its trails are numbered " + std::to_string(trails.front().number) + " to " +
                                             std::to_string(trails.back().number) + ")"));
    record.trailsInGraph = static_cast<long>(trails.size());
    record.searchPaths = static_cast<long>(selected.size());

    std::ofstream log(kLearningLog, std::ios::out | std::ios::trunc);
    std::ofstream trailLog(kTrailLog, std::ios::out | std::ios::trunc);
    if (!log || !trailLog) throw RunError("cannot create the logs in the output directory");

    {
        const long bits = project->file_t_size(log);
        project->initialSize = static_cast<int>(std::clamp(bits, 0L, static_cast<long>(INT_MAX)));
        record.initialSizeBits = bits;
    }
    {
        std::ostringstream parameters;
        project->printParameters(parameters);
        out << parameters.str();
        log << parameters.str() << '\n';
        out << "Search paths: " << selected.size() << " of the graph's " << trails.size() << " trails"
            << (o.trails ? " (--trails " + std::to_string(o.trails->first) + ":" + std::to_string(o.trails->last) + ")"
                         : std::string())
            << ", " << (o.order == Order::Shuffle ? "shuffled (seed " + std::to_string(o.seed) + ")" : "in corpus order")
            << ", " << (o.epochs > 0 ? "at most " + plural(o.epochs, "epoch", "epochs") : "epochs until none stores a pattern")
            << ", rewiring " << (o.rewire ? "on" : "off") << std::endl;
    }

    const Counts initial = countsOf(*project);
    record.initialPatterns = initial.patterns;
    record.initialClasses = initial.classes;
    std::set<long> loadedIds;
    for (const auto& entry : project->patterns.byId) loadedIds.insert(entry.first);

    Progress progress(std::cerr,
                      o.quiet ? Progress::Style::None
                              : (::isatty(STDERR_FILENO) ? Progress::Style::Terminal : Progress::Style::Lines),
                      seconds);
    Random random(o.seed);
    if (selected.empty()) record.exitReason = "no trails";
    for (long epoch = 1; !selected.empty(); ++epoch) {
        if (o.epochs > 0 && epoch > o.epochs) {
            record.exitReason = "epochs";
            break;
        }
        if (stopSignal()) {
            record.exitReason = "interrupted";
            break;
        }
        std::vector<Trail> order = selected;
        if (o.order == Order::Shuffle) shuffleTrails(order, random);

        EpochRecord e;
        e.epoch = epoch;
        const Counts before = countsOf(*project);
        const double start = seconds();
        progress.startEpoch(epoch, o.epochs, static_cast<long>(order.size()));
        long done = 0;
        for (const Trail& t : order) {
            if (stopSignal()) break;
            RepDataStruct::OutEdgeIter first;
            if (graph.eid2edgeIter(t.firstEdge, first)) {
                project->startEdgeId = t.firstEdge;
                if (project->process(log, trailLog)) {
                    ++e.storingCalls;
                    if (o.rewire) project->rewireExistingPatterns(log);
                }
            }
            ++done;
            progress.update(done, countsOf(*project));
            if (o.onProgress) o.onProgress(epoch, done, static_cast<long>(order.size()));
        }
        const Counts after = countsOf(*project);
        e.trails = done;
        e.complete = done == static_cast<long>(order.size());
        e.newPatterns = after.patterns - before.patterns;
        e.newClasses = after.classes - before.classes;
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
        if (e.storingCalls == 0) {
            record.exitReason = "converged";
            break;
        }
    }
    outcome.signal = stopSignal();
    if (outcome.signal && record.exitReason == "interrupted") record.signal = signalName(outcome.signal);
    if (project->unitCosine > 0) out << "Classes of the top level: " << record.unitClasses << std::endl;

    // The learned project: the copy of the input graph goes first, so that a graph file that
    // could not be written shows as a missing one.
    std::error_code ignored;
    fs::remove(kGraph, ignored);
    try {
        project->serialize(0, 0, "", true);
    } catch (const tessel::FatalError& e) {
        throw RunError(e.what());
    }
    if (!fs::exists(kGraph)) throw RunError(std::string("cannot write ") + kGraph + " in the output directory");

    {
        std::ofstream list(kPatternList, std::ios::out | std::ios::trunc);
        writePatternList(*project, list);
        closeChecked(list, kPatternList);
    }
    for (const auto& [id, pattern] : project->patterns.byId) {
        if (outcome.firstPatterns.size() == kPatternsShown) break;
        if (pattern && !loadedIds.count(id))
            outcome.firstPatterns.push_back("P" + std::to_string(id) + "  " + spellPattern(*project, *pattern));
    }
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
    project.reset();
    redirect.reset();
    closeChecked(log, kLearningLog);
    closeChecked(trailLog, kTrailLog);
    if (!o.echo) closeChecked(console, kConsole);
    return outcome;
}

}  // namespace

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

        StagingDir staging(o.outputDir);
        installSignalHandlers(staging.path().c_str());
        copyInto(in.graph, staging.path() + "/" + kGraph);
        copyInto(in.index, staging.path() + "/" + indexName);
        if (!in.patterns.empty()) copyInto(in.patterns, staging.path() + "/" + kPatterns);
        if (::chdir(staging.path().c_str()) != 0) throw RunError("cannot enter " + staging.path());

        Outcome outcome = learnHere(o, in, indexName, out);
        RunRecord& record = outcome.record;
        record.output = staging.output();
        record.seconds = seconds() - start;
        {
            std::ofstream summary(SUMMARY_FILE, std::ios::out | std::ios::trunc);
            summary << summaryJson(o, record);
            closeChecked(summary, SUMMARY_FILE);
        }
        if (::chdir("/") != 0) throw RunError("cannot leave " + staging.path());
        staging.commit();
        setStagingDir(nullptr);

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
