// Learns from every trail of a project, one process call per trail, and reports the CPU time per
// trail and the peak memory:
//
//   bench_learn DIR INDEX [WINDOW [TRAILS [REWIRE [VERBOSITY]]]]
//
// DIR holds graph.dat and the index file INDEX. WINDOW is the context window (default 4); TRAILS
// limits the number of search paths (default: all); REWIRE 1 rewires the learned patterns into the
// graph afterwards and times that too, with the number of occurrences it rewired (the totals it
// prints per pattern, added up) and the time per occurrence; REWIRE 2 does the same after counting
// the patterns loaded from DIR/patterns.dat as new too, so that a stored set of patterns can be
// rewired into another corpus's graph (with TRAILS 0, nothing is learned). The learned store is
// saved as DIR/learnedpatterns.dat and the learning log goes to DIR/learn.log; the console output
// of the engine goes to standard output, the figures to standard error.
#include "patterns/PatternAcquisition.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double cpuSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Adds up the totals of the lines "<n> edges have been rewired, pattern id: <id>"; patterns
// receives the number of such lines.
long rewiredOccurrences(const std::string& console, long& patterns) {
    static const std::string kTail = " edges have been rewired, pattern id: ";
    long total = 0;
    patterns = 0;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(kTail);
        if (at == std::string::npos) continue;
        total += std::atol(line.substr(0, at).c_str());
        ++patterns;
    }
    return total;
}

long peakKiB() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_learn DIR INDEX [WINDOW [TRAILS [REWIRE [VERBOSITY]]]]\n");
        return 2;
    }
    try {
        if (::chdir(argv[1]) != 0) {
            std::perror(argv[1]);
            return 1;
        }
        const int window = argc > 3 ? std::atoi(argv[3]) : 4;
        const long limit = argc > 4 ? std::atol(argv[4]) : -1;
        const bool rewire = argc > 5 && std::atoi(argv[5]) == 1;
        const bool rewireLoaded = argc > 5 && std::atoi(argv[5]) == 2;
        const int verbosity = argc > 6 ? std::atoi(argv[6]) : 0;

        PatternAcquisition project(argv[2], "", "bench");
        project.windowLength = window;
        project.eta = 0.9;
        project.minSignificance = 0.99;
        project.minPatternLength = 2;
        project.coverage = 0.65;
        project.flowThreshold = 0;
        project.boundaryMode = 0;
        project.rewiringMode = 0;
        project.verbosity = verbosity;
        project.maxIterationsPerPath = 0;
        project.maxScoredLength = 10;

        std::ofstream log("learn.log");
        std::ofstream trailLog("trails.log");
        const long trails = limit >= 0 && limit < project.graph->numTrails ? limit : project.graph->numTrails;
        const double start = cpuSeconds();
        long learned = 0;
        for (long t = 1; t <= trails; ++t) {
            project.startEdgeId = t * 1000;
            learned += project.process(log, trailLog);
        }
        const double seconds = cpuSeconds() - start;
        std::fprintf(stderr, "trails %ld  calls that stored %ld  patterns %zu  classes %zu\n", trails, learned,
                     project.patterns.byId.size(), project.patterns.classes.size());
        std::fprintf(stderr, "learning: %.3f CPU s, %.3f ms per trail, peak %ld KiB\n", seconds,
                     trails ? seconds * 1000 / static_cast<double>(trails) : 0.0, peakKiB());
        if (rewireLoaded)
            for (auto& entry : project.patterns.byId) entry.second->isNew = true;
        if (rewire || rewireLoaded) {
            // The console output of the rewiring names the occurrences: keep it, then pass it on.
            std::ostringstream console;
            std::streambuf* const out = std::cout.rdbuf(console.rdbuf());
            const long edgesBefore = project.graph->numEdges();
            const double before = cpuSeconds();
            project.rewireExistingPatterns(log);
            const double rewiring = cpuSeconds() - before;
            std::cout.rdbuf(out);
            std::cout << console.str() << std::flush;
            long rewiredPatterns = 0;
            const long occurrences = rewiredOccurrences(console.str(), rewiredPatterns);
            std::fprintf(stderr, "rewiring: %.3f CPU s, peak %ld KiB\n", rewiring, peakKiB());
            std::fprintf(stderr, "rewired: %ld occurrences of %ld patterns, %.2f us per occurrence, graph edges %ld -> %ld\n",
                         occurrences, rewiredPatterns,
                         occurrences ? rewiring * 1e6 / static_cast<double>(occurrences) : 0.0, edgesBefore,
                         project.graph->numEdges());
        }
        project.serialize(0, 0, "learned", false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_learn: %s\n", e.what());
        return 1;
    }
    return 0;
}
