// Loads a graph file and its index into the graph store and times the load and a few searches:
// the out-edge sets of the two words with the most out-edges intersected at distances 1 to 5,
// and findPattern for a frequent three-word sequence.
//
//   bench_graph GRAPH_FILE INDEX_FILE
//   bench_graph --floor EDGES      only adds EDGES edges to an empty graph of the store's type:
//                                  the cost of its list storage alone, with no file and no index
//
// Prints "name value" lines; the load's progress marks go to standard output before them.
#include "graph/RepDataStruct.h"
#include "util/FatalError.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakRssKb() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The target that most out-edges of the vertex lead to, the end vertex and the vertex itself aside.
long mostFrequentSuccessor(RepDataStruct& store, long vertex) {
    RepDataStruct::OutEdgeRange range;
    store.getOutEdges(vertex, range);
    std::map<int, long> counts;
    for (auto e = range.first; e != range.second; ++e) {
        const int target = store.getEdgeTargetVertexId(e);
        if (target != 0 && target != vertex) ++counts[target];
    }
    long best = -1, bestCount = 0;
    for (const auto& [target, count] : counts)
        if (count > bestCount) best = target, bestCount = count;
    return best;
}

int run(const std::string& graphFile, const std::string& indexFile) {
    auto store = new RepDataStruct("", "bench");  // freed by the process's end: tearing down is not timed

    const auto loadStart = Clock::now();
    store->loadGraph(graphFile);
    const double graphSeconds = secondsSince(loadStart);
    auto phase = Clock::now();
    store->loadIndex(indexFile);
    const double indexSeconds = secondsSince(phase);
    phase = Clock::now();
    store->indexTrails();
    const double indexTrailsSeconds = secondsSince(phase);
    const double loadSeconds = secondsSince(loadStart);
    const long loadPeakKb = peakRssKb();
    const long edges = store->numEdges();

    // The two words with the most out-edges.
    std::vector<std::pair<int, long>> degrees;
    for (long v = 1; v < MAX_VERTICES; ++v) degrees.emplace_back(store->getNumOfOutEdges(v), v);
    std::partial_sort(degrees.begin(), degrees.begin() + 2, degrees.end(), std::greater<>());
    const long first = degrees[0].second, second = degrees[1].second;

    phase = Clock::now();
    std::set<long> firstEdges, secondEdges;
    store->getSetOfOutEdgesIds(static_cast<int>(first), firstEdges);
    store->getSetOfOutEdgesIds(static_cast<int>(second), secondEdges);
    const double outEdgeSetSeconds = secondsSince(phase);

    std::printf("\n");
    std::printf("edges %ld\n", edges);
    std::printf("trails %d\n", store->numTrails);
    std::printf("words %d\n", store->index_size());
    std::printf("load_graph_seconds %.3f\n", graphSeconds);
    std::printf("load_index_seconds %.3f\n", indexSeconds);
    std::printf("index_trails_seconds %.3f\n", indexTrailsSeconds);
    std::printf("load_seconds %.3f\n", loadSeconds);
    std::printf("load_peak_rss_kb %ld\n", loadPeakKb);
    std::printf("load_bytes_per_edge %.1f\n", static_cast<double>(loadPeakKb) * 1024.0 / static_cast<double>(edges));
    std::printf("frequent_words %s(%ld, %zu out-edges) %s(%ld, %zu out-edges)\n", store->id2word(first).c_str(), first,
                firstEdges.size(), store->id2word(second).c_str(), second, secondEdges.size());
    std::printf("out_edge_sets_seconds %.3f\n", outEdgeSetSeconds);

    for (long distance = 1; distance <= 5; ++distance) {
        phase = Clock::now();
        std::set<long> paired;
        const int pairs = store->intersectOutEdges(&firstEdges, &secondEdges, &paired, distance);
        std::printf("intersect_distance_%ld_seconds %.3f pairs %d\n", distance, secondsSince(phase), pairs);
    }

    const long w2 = mostFrequentSuccessor(*store, first);
    const long w3 = w2 < 0 ? -1 : mostFrequentSuccessor(*store, w2);
    if (w3 >= 0) {
        std::vector<std::set<long>> sequence = {{first}, {w2}, {w3}};
        std::vector<long> occurrences;
        std::set<int> indices;
        std::ostringstream log;
        phase = Clock::now();
        store->findPattern(sequence, occurrences, indices, log);
        const double seconds = secondsSince(phase);
        // Check the answer by walking each occurrence's trail.
        long confirmed = 0;
        for (long start : occurrences) {
            std::vector<long> vertices;
            store->getTrailVertices(start, vertices);
            if (vertices.size() >= 3 && vertices[0] == first && vertices[1] == w2 && vertices[2] == w3) ++confirmed;
        }
        std::printf("find_pattern %s %s %s seconds %.3f occurrences %zu confirmed %ld\n", store->id2word(first).c_str(),
                    store->id2word(w2).c_str(), store->id2word(w3).c_str(), seconds, occurrences.size(), confirmed);
    }
    std::printf("peak_rss_kb %ld\n", peakRssKb());
    std::fflush(stdout);
    return 0;
}

// Edges between pseudo-random vertices, in the same graph type and in the same way as loading.
int runFloor(long edges) {
    const auto start = Clock::now();
    auto graph = new RepDataStruct::Graph(MAX_VERTICES);  // freed by the process's end, as above
    std::vector<RepDataStruct::Vertex> vertices;
    for (auto [v, end] = boost::vertices(*graph); v != end; ++v) vertices.push_back(*v);
    std::uint64_t state = 1;
    for (long i = 0; i < edges; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto source = static_cast<std::size_t>((state >> 33) % 50000);
        const auto target = static_cast<std::size_t>((state >> 13) % 50000);
        boost::add_edge(vertices[source], vertices[target], i, *graph);
    }
    const double seconds = secondsSince(start);
    std::printf("floor_edges %ld\nfloor_seconds %.3f\nfloor_peak_rss_kb %ld\n", edges, seconds, peakRssKb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--floor") return runFloor(std::atol(argv[2]));
    if (argc != 3) {
        std::cerr << "usage: bench_graph GRAPH_FILE INDEX_FILE | bench_graph --floor EDGES" << std::endl;
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const tessel::FatalError& error) {
        std::cout << std::flush;
        (error.stream == tessel::FatalError::Stream::Out ? std::cout : std::cerr) << error.what() << std::endl;
        return 1;
    }
}
