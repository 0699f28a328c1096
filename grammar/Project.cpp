#include "Project.h"

#include "graph/RepDataStruct.h"
#include "util/ConsoleRedirect.h"
#include "util/NullBuffer.h"

#include <algorithm>
#include <iostream>
#include <ostream>
#include <streambuf>

namespace grammar {

std::vector<std::vector<long>> readTrails(const RepDataStruct& graph) {
    std::vector<long> starts;
    for (auto [e, end] = boost::edges(graph.graph); e != end; ++e) {
        const long id = boost::get(boost::edge_capacity, graph.graph, *e);
        if (id > 0 && id % 1000 == 0) starts.push_back(id);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

    std::vector<std::vector<long>> trails;
    trails.reserve(starts.size());
    for (const long start : starts) {
        RepDataStruct::OutEdgeIter e;
        if (!graph.eid2edgeIter(start, e)) continue;
        std::vector<long> vertices;
        for (;;) {
            vertices.push_back(graph.getEdgeSourceVertexId(e));
            const long target = graph.getEdgeTargetVertexId(e);
            if (target == 0) break;
            // A trail without its end edge (a last sentence without a marker) ends in a word. So
            // does one that would run on into the ids of the next trail (a trail has ids start to
            // start + 999): in a damaged graph, walks that ran on would read the same edges again
            // for every trail they cross, in time that grows with the square of the file.
            if (graph.getEdgeId(e) >= start + 999 || graph.trailMoveForwards(e)) {
                vertices.push_back(target);
                break;
            }
        }
        trails.push_back(std::move(vertices));
    }
    return trails;
}

bool isMarker(const std::string& word) { return word == "*" || (!word.empty() && word[0] == '#'); }

const std::string* Project::word(long id) const {
    if (id <= 0 || id >= static_cast<long>(words.size())) return nullptr;
    return &words[static_cast<std::size_t>(id)];
}

Project loadProject(const ProjectLocation& where) {
    Project project;
    project.where = where;
    project.store = std::make_unique<tessel::Patterns>();

    // The loaders report their progress on standard output, and the patterns file reader
    // mirrors every record to a log: both are swallowed.
    tessel::NullBuffer nothing;
    std::ostream log(&nothing);
    {
        tessel::ConsoleRedirect quiet(&nothing);
        // The graph store is large (its vertices are allocated in full); it lives only while
        // the trails are read out of it.
        auto graph = std::make_unique<RepDataStruct>("", "");
        graph->loadGraph(where.graph);
        graph->loadIndex(where.index);
        graph->indexTrails();
        project.words = graph->idToWord;
        project.trails = readTrails(*graph);
        if (!where.patterns.empty()) {
            long elements = 0, maxClassId = 0;
            project.store->deserializeFile(where.patterns, elements, maxClassId, log);
        }
    }
    return project;
}

}  // namespace grammar
