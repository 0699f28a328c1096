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
#include "engine/FlatIndex.h"

#include "util/TntMatrix.h"

#include <ostream>
#include <vector>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace tessel {
class SearchCache;
class StateReader;
class StateWriter;
class RowGroups;
class NeighbourProfiles;
struct Profile;
}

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
    // A project restored from a checkpoint (what saveState wrote) rather than loaded from files.
    PatternAcquisition(const std::string& indexFile, std::string path, const std::string& projectName,
                       tessel::StateReader& state);
    ~PatternAcquisition();
    PatternAcquisition(const PatternAcquisition&) = delete;
    PatternAcquisition& operator=(const PatternAcquisition&) = delete;

    // Everything learning has made and will read again: the graph and pattern stores, the segment
    // memory, the neighbour profiles and the counters (EngineState.cpp). A project restored from
    // it learns on exactly as this one would. The learning parameters are not part of it.
    void saveState(tessel::StateWriter& out) const;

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

    // ===================== The pattern acquisition engine (core/engine/) =====================
    using Candidates = std::multimap<long, Pattern*>;
    using Matrix = TNT::Matrix<long>;
    using OccurrenceMap = std::unordered_map<long, long>;  // first edge id of an occurrence -> path hash
    using SlotCounts = std::map<long, int>;                // member -> occurrences filling a slot

    // The work record of one candidate during motif extraction (MotifExtraction.cpp).
    struct PatternIStruct {
        PatternIStruct(int width, std::unordered_map<std::uint64_t, SElement>* memory, int placeholderStart);
        // The segment key of positions b..c (either order) of the sequence; slots count as fresh
        // placeholders, so a segment with a slot never meets an earlier key.
        std::uint64_t generateKey(const std::vector<long>& sequence, int b, int c);
        // Records the sub-path b..c with its occurrence set in the segment memory and the cell table;
        // origin names the sub-path whose true occurrences the set is, or is -1.
        void push(int b, int c, const std::vector<long>& sequence, std::shared_ptr<const std::vector<long>> edgeIds,
                  long origin);
        // Drops the segment-memory entries used MAX_ELEMENTS_MEMORY times or fewer.
        void clean();
        // The memory's entry under a key, or null.
        SElement* find(std::uint64_t key);
        // What pushes of b..c and then c..b do when the segment holds no slot and its key (which
        // is then the same for both) is not in the memory: one entry, pushed twice, in both cells.
        void pushBoth(std::uint64_t key, int b, int c, std::shared_ptr<const std::vector<long>> edgeIds, long origin);
        // Whether positions b..c (either order; at most the 201 that keys read) hold no slot.
        bool slotless(const std::vector<long>& sequence, int b, int c);

        int width;
        std::vector<SElement*> cells;  // c + b * width -> entry of the memory, null when none
        std::vector<Bundle> bundles;
        std::unordered_map<std::uint64_t, SElement>* segmentKeys;
        int placeholder;

    private:
        // The text hash of every prefix of the last sequence keyed, so that a key costs the same
        // whatever the segment's length (the hash of a text is linear in its characters).
        const std::vector<long>* prefixed_ = nullptr;
        std::vector<std::uint32_t> prefixHash_;
        std::vector<std::uint32_t> prefixLength_;
        std::vector<int> zeros_;
        void generateKeyPrefixes(const std::vector<long>& sequence);
        // Entries made since the last clean live here rather than in segmentKeys: almost all of
        // them are dropped by the next clean, and this way they cost no allocation each. clean
        // moves the ones that stay into segmentKeys.
        std::vector<std::pair<std::uint64_t, SElement>> fresh_;
        tessel::FlatIndex freshIndex_;  // key -> place in fresh_
        SElement* findFresh(std::uint64_t key);
        SElement& addFresh(std::uint64_t key, SElement element);
    };

    // --- Learning driver (Driver.cpp) ---
    // Learns from the search path that starts at startEdgeId; true when a new pattern was stored.
    bool process(std::ostream& log, std::ostream& trailLog);
    // One window step: gathers the segments between the two vertex sets and extracts candidates.
    void getCandidates(std::set<long>& startSet, std::set<long>& endSet, int distance, Patterns* local,
                       Patterns* project, std::ostream& log);

    // --- Significance statistics (Statistics.cpp) ---
    // P(X <= k) for X ~ Binomial(n, p); the normal approximation once n * p > 5.
    double binomCoef(int k, int n, double p) const;
    double npbinom(int k, int n, double p) const;

    // --- Candidate extraction along a search path (CandidateExtraction.cpp) ---
    int getTrailsFamily(const Patterns* store, std::set<long>& startSet, std::set<long>& endSet, int distance,
                        Matrix** generalized, Matrix** full, std::vector<long>** rowStartEdgeIds, std::ostream& log);
    void buildTrailsMatrix(const std::vector<RepDataStruct::OutEdgeIter>& firstEdges, int distance, Matrix** generalized,
                           Matrix** full, std::vector<long>** rowStartEdgeIds, std::ostream& log) const;
    void lookForEquivalenceClasses(const Patterns* store, Matrix* generalized, std::ostream& log) const;
    // What lookForEquivalenceClasses does to one column (columns are generalised independently).
    void generaliseColumn(const Patterns* store, Matrix& m, int column) const;
    void extractPatterns(Matrix* generalized, Matrix* full, std::vector<long>* rowStartEdgeIds, Candidates& candidates,
                         std::ostream& log);
    bool isSimilar(int a, int b, const Matrix& m, std::vector<long>& rowPattern, std::ostream& log) const;
    void deleteNonSigPatterns(Candidates& candidates, std::ostream& log) const;
    double getSequenceLength(const Matrix& m, int row) const;

    // --- Storing patterns, classes and indexing (Storing.cpp) ---
    void extractEquClasses(const Patterns* store, Candidates& candidates, std::ostream& log);
    void indexEquClasses(Patterns* local, std::ostream& log);
    void indexClass(Patterns* store, const EquivalenceClass* c, int topId, std::ostream& log) const;
    bool storePatterns(Patterns* local, Patterns* project, std::ostream& log);

    // --- Motif extraction and significance (MotifExtraction.cpp) ---
    bool extractMotifs(Patterns* local, std::ostream& log);
    void calcPatternProperties(PatternIStruct& work, const Pattern* candidate, int edgeCount, std::ostream& log) const;
    void getSequenceIndexProp(const Pattern* p, int position, std::set<long>& vertices, float& length,
                              std::ostream& log) const;

    // --- Pattern measures and unique paths (Measures.cpp) ---
    int calcUniquePaths(const Pattern* p, std::ostream& log) const;
    void patternsTracer(const Pattern* p, OccurrenceMap& occurrences, int position, std::ostream& log) const;
    void equClassTracer(const EquivalenceClass* c, OccurrenceMap& occurrences, int position, std::ostream& log) const;
    // One vertex set per element: a class's leaves, a word or pattern alone, a slot's class leaves.
    void getPath(const Pattern* p, std::vector<std::set<long>>& path) const;
    int getPatternCapacity(const Pattern* p, std::ostream& log) const;
    int getEquClassCapacity(const EquivalenceClass* c, std::ostream& log) const;
    double getPatternMeanLength(const Pattern* p, std::ostream& log) const;
    double getPatternMeanLetterLength(const Pattern* p, std::ostream& log) const;
    double getEquClassMeanLetterLength(const EquivalenceClass* c, std::ostream& log) const;
    void calcEquClassProperties(EquivalenceClass* c, std::ostream& log) const;

    // --- Motif analysis and class flow (MotifAnalysis.cpp) ---
    void motifsAnalysis(Patterns* local, std::ostream& log);
    bool analysisPattern(Patterns* local, Pattern* p, std::ostream& log);
    double calcEquClassFlow(EquivalenceClass* c, const Pattern* p, int position, SlotCounts& counts,
                            std::ostream& log) const;

    // --- Rewiring existing patterns (RewiringOrder.cpp) ---
    void rewireExistingPatterns(std::ostream& log);
    bool fusePatterns(std::ostream& log);

    // --- Parameter report (Parameters.cpp) ---
    void printParameters(std::ostream& out) const;

    // --- Pattern and sequence printing (Printing.cpp) ---
    void printPattern(std::ostream& log, const Pattern* p) const;
    void printPattern(const Pattern* p) const;  // console form
    void printSequence(std::ostream& log, const Pattern* p) const;
    void printT(std::ostream& log, const Pattern* p, int position) const;
    void printSequence(const std::vector<long>& sequence, std::ostream& log) const;
    void printSequence(const Pattern* p) const;  // console form
    void printBundleHeader(std::ostream& log) const;
    void printMatrix(std::ostream& log, const Matrix& m) const;
    void printMatrix(std::ostream& log, const Matrix& m, const std::vector<long>& rowLabels) const;
    void printPath(const Matrix& m, int row, std::ostream& log) const;
    // An element as the reports write it: its word, else "P" or "E" and the id.
    std::string elementText(long element) const;

    // --- Reports (Reports.cpp) ---
    void print(std::ostream& log);
    void printPatterns(std::ostream& log, const std::multimap<long, Pattern*>& list);
    void printPatternHeader(std::ostream& log) const;
    void printPatternHeader2(std::ostream& log) const;
    std::string translatedProfile(int code) const;
    long file_t_size(std::ostream& log) const;
    void printVertexPatterns(const Patterns* store) const;
    void printForest(const Patterns* store) const;
    void printSemanticGraph(const Patterns* store) const;
    void structureValidator(std::ostream& log) const;
    long double entropy(std::ostream& log) const;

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
    std::unordered_map<std::uint64_t, SElement> segmentKeys;
    double coverage = 0;
    bool sourceTrailsOnly = false;
    std::string projectName;
    int initialSize = 0;
    int maxIterationsPerPath = 0;
    // Above 0, a class keeps only the members whose neighbour profiles are alike (engine/Profiles.h):
    // its members are clustered by average linkage while the similarity is at least this, and the
    // cluster with the most support stays. 0 keeps every member, as the rows give them.
    double classCosine = 0;
    // How classCosine and expandCosine judge two profiles: by the mean of their sides' cosines, or
    // (true) by the smaller one, so that members must stand alike on both sides.
    bool classBothSides = false;
    // The members of a new or narrowed class (member -> support) that stay under classCosine; the
    // content as it is when classCosine is 0 or it has fewer than two members.
    void validateClass(std::map<long, int>& content) const;
    // Above 0, a new class also takes every word of the graph that stands like its members: whose
    // mean similarity to them is at least this (average linkage, as if it had been clustered with
    // them). 0 keeps a class to what its rows gave.
    double expandCosine = 0;
    void expandClass(EquivalenceClass* c) const;
    // Above 0, a pattern is stored only if its last element ends at least this share of the
    // sentences it stands in (over the graph as loaded; a class's members count alike): units that
    // cannot end a sentence ("that the", "the dog in") open a constituent rather than close one.
    double finalShare = 0;
    // The share of its occurrences that the pattern's last element ends a sentence with.
    double finalShareOf(const Pattern* p) const;
    // The profile of a word, pattern or class: a pattern's left side is its first element's, its
    // right side its last element's; a class's sides are the sums of its members' sides.
    tessel::Profile elementProfile(long id) const;
    // Above 0, classifyTopLevel groups the units of the trails (words and patterns) whose
    // neighbour profiles in the graph as it stands are alike at least this much (average linkage).
    double unitCosine = 0;
    // Grouping is repeated up to this many rounds (until a round makes no class): the classes of
    // one round are units of the next.
    int unitRounds = 1;
    // Each group of two or more units becomes a class that no pattern owns, and every trail passes
    // through the class where it passed one of its members. Returns the number of classes made.
    int classifyTopLevel(std::ostream& log);

private:
    // extractPatterns with the rows grouped ahead; with groupedSearch only the rows that the groups
    // give as like the current row are tested for similarity.
    void extractPatternsGrouped(Matrix* generalized, Matrix* full, std::vector<long>* rowStartEdgeIds,
                                Candidates& candidates, std::ostream& log, tessel::RowGroups& groups, bool groupedSearch);

    // getCandidates with the window's ends also as ascending vectors (the search cache's key).
    void candidatesOfWindow(std::set<long>& startSet, std::set<long>& endSet, const std::vector<long>& startKey,
                            const std::vector<long>& endKey, int distance, Patterns* local, Patterns* project,
                            std::ostream& log);

    // True while process runs: the search cache then keeps what it holds until the call ends.
    bool learning_ = false;

    // Answers of the whole-graph searches that learning repeats (engine/SearchCache.h).
    tessel::SearchCache& search() const;
    mutable std::unique_ptr<tessel::SearchCache> searchCache_;
    // The neighbour profiles of the graph as it was when the first class was validated.
    mutable std::unique_ptr<tessel::NeighbourProfiles> profiles_;
    tessel::Profile elementProfile(long id, int depth) const;
    // The sums of the members' normalised sides, each member looked up at memberDepth.
    tessel::Profile membersProfile(const std::map<long, int>& content, int memberDepth) const;
    // The words that have a profile, ascending: what a class may be widened with.
    mutable std::vector<long> profiledWords_;
    int classifyTopLevelOnce(std::ostream& log);
};
