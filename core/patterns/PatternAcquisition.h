// The project object: one graph store (owned) and one pattern store, loaded together from a
// project's files and saved together, with the learning parameters and the segment memory of the
// pattern acquisition engine. Its records are nested here under their own names.
#pragma once

#include "graph/RepDataStruct.h"
#include "patterns/Bundle.h"
#include "patterns/EquivalenceClass.h"
#include "patterns/Pattern.h"
#include "patterns/Patterns.h"
#include "patterns/SElement.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

class PatternAcquisition {
public:
    using Pattern = tessel::Pattern;
    using EquivalenceClass = tessel::EquivalenceClass;
    using Bundle = tessel::Bundle;
    using SElement = tessel::SElement;
    using Patterns = tessel::Patterns;

    // Opens a project: the graph from "graph.dat", the lexicon from indexFile, then the pattern
    // store from path + "patterns.dat", logging the read to path + projectName + ".deserialized.log".
    // Throws (and frees what it made) when a log cannot be opened or a file cannot be read.
    PatternAcquisition(const std::string& indexFile, std::string path, const std::string& projectName);
    ~PatternAcquisition();
    PatternAcquisition(const PatternAcquisition&) = delete;
    PatternAcquisition& operator=(const PatternAcquisition&) = delete;

    // Loads graph, lexicon and patterns (the constructor's work).
    void deserialize(const std::string& indexFile);
    // Saves the pattern store as path + name + "patterns.dat" (and the graph as path + name +
    // "graph.dat" when withGraph), ids at or above threshold moved up by offset; the log goes to
    // path + projectName + ".serialized.log".
    void serialize(int threshold, int offset, const std::string& name, bool withGraph);
    // The current local time as ctime gives it: 24 characters and a line end.
    std::string mytime() const;
    // Frees the edge-id sets of the segment memory and empties it.
    void clean();

    // --- Lookups in the project's own store ---
    Pattern* getPattern(int id) const;
    EquivalenceClass* getEquClass(long id) const;
    // The level of the pattern with that id, else of the class, else 0 (a word or the end vertex).
    int getHierarchyLevel(int id) const;
    // The leaf members of a class, nested classes expanded (each class visited once, so a class
    // that contains itself ends the walk instead of recursing forever).
    void getEquClassContent(long classId, std::set<long>& members) const;
    void getEquClassContent(const EquivalenceClass* c, std::set<long>& members) const;
    // The same with each leaf's content value; a leaf already in the map keeps its first value.
    void getEquClassContent(long classId, std::unordered_map<long, int>& members) const;

    RepDataStruct* graph = nullptr;
    Patterns patterns;
    long startEdgeId = 0;
    double minSignificance = 0;
    double flowThreshold = 0;
    int maxScoredLength = 0;
    double minPatternLength = 0;
    double eta = 0;
    int boundaryMode = 0;
    int rewiringMode = 0;
    int verbosity = 0;
    int windowLength = 0;
    int skipEmptyWords = 0;
    std::string indexFile;
    std::string path;
    long totalElements = 0;
    std::map<std::uint64_t, SElement> segmentKeys;
    double coverage = 0;
    bool sourceTrailsOnly = false;
    std::string projectName;
    int initialSize = 0;
    int maxIterationsPerPath = 0;
};
