// Trails rendered as text: the paths report of all trails, and listings of one trail.
#include "graph/RepDataStruct.h"

#include "util/ReportFile.h"

#include <iostream>

// Trail t's first edge has id t * 1000. Trails 1 to count whose first edge is missing are skipped.
// Nothing is written until commit, and a failed commit is reported on stderr.
void RepDataStruct::printTrails(long count, bool numeric) {
    const std::string file = path + projectName + ".paths.txt";
    tessel::ReportFile report(file);
    if (!report.open()) {
        std::cout << "error: paths file does not open" << std::endl;
        return;
    }
    VertexCounts counts;
    for (long t = 1; t <= count; ++t) {
        OutEdgeIter e;
        if (eid2edgeIter(t * 1000, e)) printTrailVertices(e, counts, report.out, numeric);
    }
    if (!report.commit()) std::cerr << "Error: cannot write the paths file " << file << std::endl;
}

// Walks from start to the trail's end, writing a tab-separated line. Each source vertex is counted
// in counts, which gathers totals across every trail of one report. A vertex's id is written only
// when numeric is set or the vertex has no word.
void RepDataStruct::printTrailVertices(const OutEdgeIter& start, VertexCounts& counts, std::ofstream& out,
                                       bool numeric) const {
    OutEdgeIter e = start;
    do {
        const int v = getEdgeSourceVertexId(e);
        if (numeric || id2word(v).empty()) out << v << "\t";
        auto counted = counts.find(v);
        if (counted == counts.end()) counts.emplace(v, 1);
        else ++counted->second;
    } while (!trailMoveForwards(e));
    out << "\n";
}

// Rewinds to the trail's first edge, whichever edge start is, then writes one line per edge
// showing its ids and words.
void RepDataStruct::printTrail(const OutEdgeIter& start, std::ostream& out) const {
    OutEdgeIter e = start;
    while (!trailMoveBackwards(e)) {}
    do {
        const int source = getEdgeSourceVertexId(e);
        const int target = getEdgeTargetVertexId(e);
        const long id = getEdgeId(e);
        const std::string sourceWord = id2word(source);
        out << " " << source << ": " << sourceWord << " -<" << id << ">--> "
            << "(" << source << "," << target << ")"
            << " => [" << sourceWord << "," << id2word(target) << "]"
            << " : " << id << "\n";
    } while (!trailMoveForwards(e));
    out << "\n";
}

// Rewinds to the trail's first edge and prints its source words on one line, showing the id in
// parentheses where a vertex has no word.
void RepDataStruct::printTrail(const OutEdgeIter& start) const {
    OutEdgeIter e = start;
    while (!trailMoveBackwards(e)) {}
    do {
        const int v = getEdgeSourceVertexId(e);
        const std::string word = id2word(v);
        if (!word.empty()) std::cout << word << " ";
        else std::cout << "(" << v << ") ";
    } while (!trailMoveForwards(e));
    std::cout << std::endl;
}
