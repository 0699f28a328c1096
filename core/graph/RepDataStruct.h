// The graph store: the words of the lexicon, the graph of word (and later pattern) vertices, and
// the trails, one per sentence, whose edges carry the ids trail number * 1000 + position.
// Loads and saves the graph file, walks trails and searches them for vertex sequences.
#pragma once

#include "graph/EdgeIndex.h"
#include "graph/UniquePathsTracer.h"

#include <boost/graph/adjacency_list.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The graph always has this many vertices; vertex ids are their places in the vertex list.
inline constexpr int MAX_VERTICES = 200000;
// Loading prints the count in hundred-thousands every LOAD_MAIN_STEP items, a dot every LOAD_MINOR_STEP.
inline constexpr long LOAD_MAIN_STEP = 100000;
inline constexpr long LOAD_MINOR_STEP = 10000;

// Sets it to the vertex at place id of the graph's vertex list (from 0), or to the end of the
// list when there is no such place. Walks the list: for reports and rare lookups only.
template <class Graph>
void getVertex(const Graph& g, long id, typename boost::graph_traits<Graph>::vertex_iterator& it) {
    auto range = boost::vertices(g);
    if (id < 0) {
        it = range.second;
        return;
    }
    it = range.first;
    for (; it != range.second && id > 0; --id) ++it;
}

namespace tessel {
class StateReader;
class StateWriter;
}  // namespace tessel

class RepDataStruct {
public:
    using Graph = boost::adjacency_list<boost::listS, boost::listS, boost::directedS,
                                        boost::property<boost::vertex_index_t, int>,
                                        boost::property<boost::edge_capacity_t, long>>;
    using Vertex = boost::graph_traits<Graph>::vertex_descriptor;
    using VertexIter = boost::graph_traits<Graph>::vertex_iterator;
    using OutEdgeIter = boost::graph_traits<Graph>::out_edge_iterator;
    using OutEdgeRange = std::pair<OutEdgeIter, OutEdgeIter>;
    using VertexCounts = std::multimap<int, int, std::greater<int>>;

    RepDataStruct(std::string path, std::string name);
    RepDataStruct(const RepDataStruct&) = delete;
    RepDataStruct& operator=(const RepDataStruct&) = delete;

    // --- Loading and saving (RepDataStruct.cpp) ---

    // Loads "graph.dat" from the working directory, then the index file, then indexes the trails.
    bool deserialize(const std::string& indexFile);
    // Adds the edges of a graph file, then a loop with id 0 on every vertex 4 <= i < uniqueId.
    // Throws FatalError when the file cannot be opened or a line is not an edge line.
    bool loadGraph(const std::string& file);
    // Reads the lexicon from an index file (lines of a word and an id).
    void loadIndex(const std::string& file);
    // Rebuilds edgeIndex from the graph: vertices in id order, out-edges in list order, the
    // first edge of an id wins. Right after loadGraph it takes over the index that loading
    // prepared in that same order, unless the edge count changed in between (then it walks):
    // relabel no edge between the two calls.
    void indexTrails();
    // Writes the graph file path + name + "graph.dat" (replacing it only once it is complete).
    // A file that cannot be written is reported on standard error; false then.
    bool serialize(const std::string& name);
    void serializeHeader(std::ostream& out) const;
    // The whole graph store as learning left it, for a checkpoint (GraphState.cpp): the lexicon,
    // every out-edge list in its order, which edge each id is indexed under, the counters and
    // the path hashes of rewired occurrences. restoreState fills a store that was made without
    // loading anything.
    void saveState(tessel::StateWriter& out) const;
    void restoreState(tessel::StateReader& in);

    // --- Lexicon ---

    int index_size() const { return static_cast<int>(idToWord.size()); }
    std::string id2word(long id) const;
    long word2id(const std::string& word) const;
    void addWord(const std::string& word);
    void setUniqueId(int n) { uniqueId = n; }
    // The highest vertex id that an edge read from a graph file starts or ends at (0 without edges).
    long highestLoadedVertexId() const { return std::max(uniqueIdAfterLoad_, highestTargetRead_); }

    // --- Edges and vertices ---

    long numEdges() const;
    long getEdgeId(const OutEdgeIter& e) const { return boost::get(boost::edge_capacity, graph, *e); }
    int getEdgeSourceVertexId(const OutEdgeIter& e) const {
        return boost::get(boost::vertex_index, graph, boost::source(*e, graph));
    }
    int getEdgeTargetVertexId(const OutEdgeIter& e) const {
        return boost::get(boost::vertex_index, graph, boost::target(*e, graph));
    }
    int getVertexId(const VertexIter& v) const { return boost::get(boost::vertex_index, graph, *v); }
    long getDegreeOfSep(const OutEdgeIter& e1, const OutEdgeIter& e2) const { return getEdgeId(e2) - getEdgeId(e1); }

    void printProgress(long n) const;
    void printProgress(long n, long mainStep, long minorStep) const;

    // --- Trail navigation and out-edge queries (TrailNavigation.cpp) ---

    // True and e set when the id has an edge; false and e untouched otherwise.
    bool eid2edgeIter(long id, OutEdgeIter& e) const;
    // Moves e to the next (previous) edge of its trail and returns false; returns true, leaving e
    // alone, at the end (start) of the trail.
    bool trailMoveForwards(OutEdgeIter& e) const;
    bool trailMoveBackwards(OutEdgeIter& e) const;
    // Edges from e to the end of its trail, e included.
    int getTrailLength(const OutEdgeIter& e) const;
    // Appends the source vertex of the edge id and of every later edge of its trail.
    void getTrailVertices(long id, std::vector<long>& vertices) const;
    // The out-edge range and out-degree of a vertex, cached per vertex. An id outside the graph
    // has an empty range and no out-edges.
    void getOutEdges(long vertexId, OutEdgeRange& range);
    int getNumOfOutEdges(long vertexId);
    // The ids of the vertex's out-edges, ascending and each once, cached with its out-edge range.
    const std::vector<long>& outEdgeIds(long vertexId);
    // Drops what the caches hold of a vertex whose out-edges changed; every such change counts
    // as a new generation of the graph, so that caches built on its edges know to start again.
    // While the rewiring runs, the vertex's id vector stays: the rewiring tells it its changes
    // (noteOutEdgeId), and they are applied when the ids are next asked for.
    void forgetVertex(long vertexId) {
        outEdgeCache.erase(vertexId);
        if (!idChangesNoted_) {
            outEdgeIdCache_.erase(vertexId);
            idChanges_.erase(vertexId);
        }
        ++generation_;
    }
    long generation() const { return generation_; }
    // Trails whose edges the rewiring relabelled or unindexed, as the bases (multiples of 1000) of
    // the ids it touched, in order; only the edge index's changes are logged, so a trail absent
    // from the log since some point reads the same along its ids as it did then. The log holds as
    // long as edgeIndexEpoch() stays: loading, indexing or restoring the graph starts a new epoch
    // with an empty log.
    const std::vector<long>& changedTrailBases() const { return changedTrails_; }
    long edgeIndexEpoch() const { return edgeIndexEpoch_; }
    // Inserts the ids of all out-edges of the vertices; returns how many edges were visited.
    long getSetOfOutEdgesIds(const std::set<long>& vertices, std::set<long>& edgeIds);
    long getSetOfOutEdgesIds(int vertexId, std::set<long>& edgeIds);
    // Enters vertex id -> out-degree for every vertex with more than 2 out-edges; returns their sum.
    long edgeDistribution(std::unordered_map<long, int>& degrees) const;

    // --- Search along trails (PatternSearch.cpp) ---
    // The intersect family pairs edge a of the first ascending set with edge b of the second when
    // b - a is the distance (or within [minDistance, maxDistance]); each edge pairs at most once.

    // Appends the edge of every paired a that still exists.
    int intersectOutEdges(const std::set<long>& first, const std::set<long>& second,
                          std::vector<OutEdgeIter>& pairedEdges, long distance) const;
    // Inserts the id of every paired a.
    int intersectOutEdges(const std::set<long>* first, const std::set<long>* second,
                          std::set<long>* paired, long distance) const;
    int intersectOutEdges(const std::set<long>* first, const std::set<long>* second,
                          std::set<long>* paired, long minDistance, long maxDistance) const;
    // Inserts the id of every paired b.
    int intersectOutEdges2(const std::set<long>* first, const std::set<long>* second,
                           std::set<long>* paired, long distance) const;
    // Finds the runs of consecutive trail edges whose source vertices lie in the given vertex
    // sets in order; appends each run's first edge id and inserts its running index. The log is
    // not written. True when occurrences holds anything afterwards.
    bool findPattern(const std::vector<std::set<long>>& sequence, std::vector<long>& occurrences,
                     std::set<int>& indices, std::ostream& log);
    // The same, reporting only occurrences on the trails with the given base ids (the running
    // index still counts every occurrence).
    bool findPattern(const std::vector<std::set<long>>& sequence, std::vector<long>& occurrences,
                     std::set<int>& indices, std::ostream& log, const std::set<long>& trailBases);
    // Distinct source vertices of the edges reached by stepping count + 1 times forward from
    // each edge (fewer at a trail's end, none for a negative count).
    int numOfDiffNodes(const std::set<long>* edgeIds, int count) const;

    // --- Rewiring of trails (TrailRewiring.cpp) ---
    // An occurrence of a pattern on a trail becomes one step into and out of the pattern's vertex;
    // the trail's later edges move up so that its ids stay consecutive. Every change to a vertex's
    // out-edges drops its outEdgeCache entry, and any change to the graph's edges drops the index
    // that loadGraph prepared, so that indexTrails walks the graph again.

    // Relabels the edge indexed under oldId with newId (an entry already under newId stays).
    // Nothing when oldId is not indexed; relabelling to the same id keeps the edge indexed.
    void replaceEdgeProperties(long oldId, long newId);
    // Indexes the given edge under newId (an entry already there stays), after dropping oldId's
    // entry if any. The edge keeps its own id. An edge still indexed under oldId must exist.
    void replaceEdgeProperties(long oldId, long newId, const OutEdgeIter& edge);
    // Drops the id from edgeIndex and its edge's source vertex from the cache; the edge stays.
    void removeEdgeProperties(long id);
    // Whether the trail from start spells the sequence (0 matches any vertex); a sequence longer
    // than the rest of the trail matches as far as the trail goes.
    bool matchTrailSequence(const std::vector<long>& sequence, const OutEdgeIter& start) const;
    // Adds an edge with id -j from the sequence's j-th element (a slot, 0, takes the next filler)
    // to the pattern vertex. These edges belong to no trail and are not indexed.
    void rewiredPattern(long patternVertex, const std::vector<long>& sequence, const std::vector<long>& fillers);
    // Rewires the occurrences (first edge ids) that the indices select, at most one per trail per
    // call, through the vertex patternId, and records each one's path hash under patternId in
    // pathTracer. Occurrences whose edge is gone, or whose trail ends before their length, are
    // skipped. One progress mark per rewired occurrence. The log is not written.
    void mergeSubTrails(const std::vector<long>& occurrences, const std::set<int>& indices, int length,
                        long patternId, std::ostream& log);
    // In every pattern's path hashes, moves the entry of oldId to newId unless newId has one.
    void renameTracedEdge(long oldId, long newId);

    // --- Trail reports (TrailReports.cpp) ---

    // Writes path + projectName + ".paths.txt": one line per trail 1..count that exists.
    void printTrails(long count, bool numeric);
    // One line of the vertices from the edge to the end of its trail (only non-words unless
    // numeric), counting each vertex in counts.
    void printTrailVertices(const OutEdgeIter& start, VertexCounts& counts, std::ofstream& out, bool numeric) const;
    // The whole trail of the edge, one line per edge, then an empty line.
    void printTrail(const OutEdgeIter& e, std::ostream& out) const;
    // The whole trail of the edge as one line of words (and "(id)" for non-words) on standard output.
    void printTrail(const OutEdgeIter& e) const;

    Graph graph;
    std::map<std::string, long> wordToId;
    std::vector<std::string> idToWord;
    tessel::EdgeIndex<OutEdgeIter> edgeIndex;
    std::vector<Vertex> vertexTable;
    std::unordered_map<long, std::pair<OutEdgeRange, int>> outEdgeCache;
    int numTrails = 0;
    long totalLetters = 0;
    int uniqueId = 0;
    UniquePathsTracer pathTracer;
    std::string path;
    std::string projectName;

private:
    // Gives the vertices the ids 0, 1, 2, ... in list order and enters them in vertexTable.
    void numberVertices();
    // Out-edge ids of all the vertices of a set, ascending, into edgeIds.
    void collectOutEdgeIds(const std::set<long>& vertices, std::set<long>& edgeIds, long& visited);
    bool findPatternIn(const std::vector<std::set<long>>& sequence, std::vector<long>& occurrences,
                       std::set<int>& indices, const std::set<long>* trailBases);

    // Edges read from a graph file wait in a batch; adding them grouped by source vertex keeps
    // the end of each out-edge list in the cache, and their order per vertex stays the file's.
    struct LoadBatch;
    // Adds and indexes the batch's edges and empties it; returns how many it added.
    long addEdgeBatch(LoadBatch& batch);
    // The edge added last to the vertex's out-edge list.
    OutEdgeIter lastOutEdge(Vertex v) const;
    // Enters an edge read from a graph file into loadedIndex_.
    void indexLoadedEdge(long id, const OutEdgeIter& e, int source);

    // loadGraph fills this index as it reads, in the order indexTrails would (smaller source
    // vertex first, then list order); indexTrails adopts it when the graph still has the edge
    // count it had after loading, instead of walking every out-edge list again.
    tessel::EdgeIndex<OutEdgeIter> loadedIndex_;
    std::unordered_map<long, std::vector<long>> outEdgeIdCache_;
    // Out-edges gained (+1) and lost (-1) by id, per vertex whose id vector is cached, since it
    // was made; idChangesNoted_ while the rewiring notes every change it makes.
    std::unordered_map<long, std::vector<std::pair<long, int>>> idChanges_;
    bool idChangesNoted_ = false;
    void noteOutEdgeId(long vertexId, long id, int change) {
        if (outEdgeIdCache_.count(vertexId)) idChanges_[vertexId].emplace_back(id, change);
    }
    // Brings a cached id vector up to date with its noted changes; false when the changes do not
    // fit it (an id lost that it lacks, or a trail id held twice), and then it must be made again.
    static bool applyIdChanges(std::vector<long>& ids, std::vector<std::pair<long, int>>& changes);
    struct NotingIdChanges {
        bool& noting;
        explicit NotingIdChanges(bool& flag) : noting(flag) { noting = true; }
        ~NotingIdChanges() { noting = false; }
    };
    long generation_ = 0;
    std::vector<long> changedTrails_;
    long edgeIndexEpoch_ = 0;
    // Logs the trail of an id whose index entry changes.
    void noteChangedTrail(long id) {
        const long base = id - id % 1000;
        if (changedTrails_.empty() || changedTrails_.back() != base) changedTrails_.push_back(base);
    }
    // The edge index was built or replaced as a whole.
    void newEdgeIndexEpoch() {
        changedTrails_.clear();
        ++edgeIndexEpoch_;
    }
    int uniqueIdAfterLoad_ = 0;
    int highestTargetRead_ = 0;
    bool loadedIndexValid_ = false;
    long loadedEdgeCount_ = 0;
};
