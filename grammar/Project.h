// A project loaded for reading its grammar: the lexicon, the vertex sequence of every trail and
// the pattern store. Loading prints nothing on standard output, which belongs to the sentences.
#pragma once

#include "ProjectLocation.h"

#include "patterns/Patterns.h"

#include <memory>
#include <string>
#include <vector>

class RepDataStruct;

namespace grammar {

struct Project {
    ProjectLocation where;
    std::vector<std::string> words;         // the lexicon: id (line of the index file) -> word
    std::vector<std::vector<long>> trails;  // each trail's vertices in order, vertex 0 left out
    std::unique_ptr<tessel::Patterns> store;

    // The word of an id, or null when the lexicon has none (0, negative or past its end).
    const std::string* word(long id) const;
};

// "*" begins a sentence and a token beginning with '#' ends one: markers, not words.
bool isMarker(const std::string& word);

Project loadProject(const ProjectLocation& where);

// The vertex sequence of every trail of a loaded and indexed graph, trails in order of their first
// edge id (the ids that are multiples of 1000).
std::vector<std::vector<long>> readTrails(const RepDataStruct& graph);

}  // namespace grammar
