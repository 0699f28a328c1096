// Candidate extraction alone, window by window, over the first search paths of a project:
//
//   bench_candidates DIR INDEX [TRAILS [WINDOW [MODE]]]
//
// DIR holds graph.dat and the index file INDEX (and patterns.dat if the project has one). For each
// of the first TRAILS trails (default 1000) the windows of WINDOW vertices (default 4) are walked as
// the learning driver walks them; each window's segments are gathered (getTrailsFamily), its
// columns generalised (lookForEquivalenceClasses) and its candidates extracted (extractPatterns)
// into a local store, which is emptied again after every window. MODE "driver" takes the driver's
// own window step (getCandidates) instead. Nothing is scored or stored. The figures go to standard
// error, one "key value" per line; the engine's console output goes to standard output.
#include "patterns/PatternAcquisition.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

namespace {

double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

long peakKiB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Totals {
    long windows = 0;
    long rows = 0;
    long maxRows = 0;
    long candidates = 0;
    double gatherSeconds = 0;   // getTrailsFamily
    double extractSeconds = 0;  // lookForEquivalenceClasses and extractPatterns
};

// The start or end set of a window: the vertex and the leaves of every class that holds it.
std::set<long> windowEnd(const PatternAcquisition& project, long vertex) {
    std::set<long> vertices{vertex};
    for (auto [it, stop] = project.patterns.memberIndex.equal_range(vertex); it != stop; ++it)
        project.getEquClassContent(it->second, vertices);
    return vertices;
}

void freeCandidates(tessel::Patterns& local) {
    for (auto& entry : local.byId) delete entry.second;
    local.byId.clear();
    for (auto* m : local.generalizedMatrices) delete m;
    for (auto* m : local.fullMatrices) delete m;
    for (auto* v : local.edgeIdVectors) delete v;
    local.generalizedMatrices.clear();
    local.fullMatrices.clear();
    local.edgeIdVectors.clear();
}

// One window step taken part by part, timed per part.
void stepByStep(PatternAcquisition& project, std::set<long>& startSet, std::set<long>& endSet, int distance,
                tessel::Patterns& local, std::ostream& log, Totals& totals) {
    PatternAcquisition::Matrix* generalizedRaw = nullptr;
    PatternAcquisition::Matrix* fullRaw = nullptr;
    std::vector<long>* idsRaw = nullptr;
    const double t0 = cpuSeconds();
    project.getTrailsFamily(&project.patterns, startSet, endSet, distance, &generalizedRaw, &fullRaw, &idsRaw, log);
    std::unique_ptr<PatternAcquisition::Matrix> generalized(generalizedRaw);
    std::unique_ptr<PatternAcquisition::Matrix> full(fullRaw);
    std::unique_ptr<std::vector<long>> ids(idsRaw);
    const double t1 = cpuSeconds();
    totals.gatherSeconds += t1 - t0;
    const long rows = generalized->num_rows();
    totals.rows += rows;
    if (rows > totals.maxRows) totals.maxRows = rows;
    if (rows == 0) return;
    project.lookForEquivalenceClasses(&project.patterns, generalized.get(), log);
    project.extractPatterns(generalized.get(), full.get(), ids.get(), local.byId, log);
    totals.candidates += static_cast<long>(local.byId.size());
    freeCandidates(local);
    totals.extractSeconds += cpuSeconds() - t1;
}

// The driver's own window step; rows are not visible from outside, so only candidates count.
void throughDriver(PatternAcquisition& project, std::set<long>& startSet, std::set<long>& endSet, int distance,
                   tessel::Patterns& local, std::ostream& log, Totals& totals) {
    const double t0 = cpuSeconds();
    project.getCandidates(startSet, endSet, distance, &local, &project.patterns, log);
    totals.candidates += static_cast<long>(local.byId.size());
    freeCandidates(local);
    totals.extractSeconds += cpuSeconds() - t0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_candidates DIR INDEX [TRAILS [WINDOW [MODE]]]\n");
        return 2;
    }
    try {
        if (::chdir(argv[1]) != 0) {
            std::perror(argv[1]);
            return 1;
        }
        const long limit = argc > 3 ? std::atol(argv[3]) : 1000;
        const int window = argc > 4 ? std::atoi(argv[4]) : 4;
        const std::string mode = argc > 5 ? argv[5] : "steps";
        if (window < 1 || window >= 1000 || (mode != "steps" && mode != "driver")) {
            std::fprintf(stderr, "bench_candidates: WINDOW must lie in 1..999 and MODE be steps or driver\n");
            return 2;
        }

        const double loadStart = cpuSeconds();
        PatternAcquisition project(argv[2], "", "bench");
        const double loadSeconds = cpuSeconds() - loadStart;
        project.windowLength = window;
        project.coverage = 0.65;
        project.verbosity = 0;

        std::ofstream log("candidates.log");
        const long trails = limit >= 0 && limit < project.graph->numTrails ? limit : project.graph->numTrails;
        const int span = window - 1;
        Totals totals;
        tessel::Patterns local;
        const double start = cpuSeconds();
        for (long t = 1; t <= trails; ++t) {
            project.startEdgeId = t * 1000;
            RepDataStruct::OutEdgeIter first;
            if (!project.graph->eid2edgeIter(project.startEdgeId, first)) continue;
            for (;;) {
                RepDataStruct::OutEdgeIter last = first;
                bool fits = true;
                for (int step = 0; step < span && fits; ++step) fits = !project.graph->trailMoveForwards(last);
                if (fits) {
                    const int distance = static_cast<int>(project.graph->getDegreeOfSep(first, last));
                    if (distance > 300) break;
                    std::set<long> startSet = windowEnd(project, project.graph->getEdgeSourceVertexId(first));
                    std::set<long> endSet = windowEnd(project, project.graph->getEdgeSourceVertexId(last));
                    ++totals.windows;
                    if (mode == "driver")
                        throughDriver(project, startSet, endSet, distance, local, log, totals);
                    else
                        stepByStep(project, startSet, endSet, distance, local, log, totals);
                }
                if (project.graph->trailMoveForwards(first)) break;
            }
        }
        const double seconds = cpuSeconds() - start;
        const double perWindow = totals.windows ? seconds * 1e6 / static_cast<double>(totals.windows) : 0.0;
        std::fprintf(stderr, "mode %s\nwindow %d\ngraph_trails %d\nsearch_paths %ld\n", mode.c_str(), window,
                     project.graph->numTrails, trails);
        std::fprintf(stderr, "windows %ld\nrows %ld\nmax_rows %ld\ncandidates %ld\n", totals.windows, totals.rows,
                     totals.maxRows, totals.candidates);
        std::fprintf(stderr, "load_cpu_seconds %.3f\ncpu_seconds %.3f\nus_per_window %.1f\n", loadSeconds, seconds,
                     perWindow);
        if (mode == "steps") {
            std::fprintf(stderr, "gather_cpu_seconds %.3f\nextract_cpu_seconds %.3f\n", totals.gatherSeconds,
                         totals.extractSeconds);
            std::fprintf(stderr, "us_per_row %.3f\n",
                         totals.rows ? seconds * 1e6 / static_cast<double>(totals.rows) : 0.0);
        }
        std::fprintf(stderr, "peak_kib %ld\n", peakKiB());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_candidates: %s\n", e.what());
        return 1;
    }
    return 0;
}
