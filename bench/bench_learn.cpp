// Learns from every trail of a project, one process call per trail, and reports the CPU time per
// trail and the peak memory:
//
//   bench_learn DIR INDEX [WINDOW [TRAILS [REWIRE [VERBOSITY]]]]
//
// DIR holds graph.dat and the index file INDEX. WINDOW is the context window (default 4); TRAILS
// limits the number of search paths (default: all); REWIRE 1 rewires the learned patterns into the
// graph afterwards and times that too. The learned store is saved as DIR/learnedpatterns.dat and
// the learning log goes to DIR/learn.log; the console output of the engine goes to standard
// output, the figures to standard error.
#include "patterns/PatternAcquisition.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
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
        if (rewire) {
            const double before = cpuSeconds();
            project.rewireExistingPatterns(log);
            std::fprintf(stderr, "rewiring: %.3f CPU s, peak %ld KiB\n", cpuSeconds() - before, peakKiB());
        }
        project.serialize(0, 0, "learned", false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_learn: %s\n", e.what());
        return 1;
    }
    return 0;
}
