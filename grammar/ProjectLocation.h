// Where the three files of a project are: a directory holding one index file (*.idx), "graph.dat"
// and "patterns.dat" (a learned project, or a directory in which tessel_cfg or tessel -p wrote),
// or files named one by one.
#pragma once

#include <string>
#include <vector>

namespace grammar {

struct ProjectLocation {
    std::string index;
    std::string graph;
    std::string patterns;  // empty: the project has no pattern store (a corpus project)
    std::string name;      // how messages name the project
    // An output of several learners: one location per learner, in order (the three files above
    // are then empty). It reads as one grammar: what any learner derives.
    std::vector<ProjectLocation> learners;
};

// A directory: its one *.idx, its graph.dat and its patterns file. tessel -p leaves the store it
// renumbered for the extended index as "outpatterns.dat" beside the "patterns.dat" it read; that
// one is taken when present, and of several index files then the one that extends all the others
// (the base index that tessel -p copied may lie beside it). A regular file is taken as the index file, with the graph and
// patterns files beside it. An output of several learners (tessel_learn --learners, --combine)
// gives the location of each learner. Throws FatalError naming what is missing.
ProjectLocation locateProject(const std::string& path);

// Files named one by one: graph.dat and patterns.dat beside the index unless given. A missing
// patterns file that was not named leaves the project without a store.
ProjectLocation locateFiles(const std::string& index, const std::string& graph, const std::string& patterns);

}  // namespace grammar
