// Loading graph and index files, the lexicon, the edge index and saving the graph.
#include "GraphFiles.h"
#include "util/FatalError.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace graph_test;
using testing_support::TempDir;
using tessel::FatalError;

// A header of n, m, s and t lines with no edge lines after it.
TEST(LoadGraph, HeaderOnlyGivesAnEmptyGraph) {
    TempDir dir;
    auto store = loadStore(dir, kHeader);
    EXPECT_EQ(store->numEdges(), 0);
    EXPECT_EQ(store->uniqueId, 0);
    EXPECT_EQ(store->numTrails, 0);
    EXPECT_EQ(store->edgeIndex.size(), 0u);
}

TEST(LoadGraph, CorpusToolExampleHasTwoTrailsAndNoLoops) {
    TempDir dir;
    auto store = loadStore(dir, kExampleGraph);
    // uniqueId is the highest source vertex (4 here); loops are added only on vertices from 4
    // below it, so this graph gets none, and the two edges into vertex 0 give the two trails.
    EXPECT_EQ(store->uniqueId, 4);
    EXPECT_EQ(store->numTrails, 2);
    // allEdges lists edges by source vertex first, then in out-edge order, so vertex 2's edges
    // come before vertex 3's.
    EXPECT_EQ(allEdges(*store), (std::vector<Edge>{{2, 0, 1001}, {2, 4, 2000}, {3, 2, 1000}, {4, 0, 2001}}));
    EXPECT_EQ(store->edgeIndex.size(), 4u);
    for (long id : {1000L, 1001L, 2000L, 2001L}) EXPECT_EQ(store->getEdgeId(edge(*store, id)), id);
    RepDataStruct::OutEdgeIter e;
    // Id 0 belongs only to the added loops, so with no loops it is not indexed.
    EXPECT_FALSE(store->eid2edgeIter(0, e));
}

TEST(LoadGraph, AddsLoopsBelowTheHighestSourceAndIndexesTheFirst) {
    TempDir dir;
    // Any whitespace separates fields; the first token of a line is not looked at.
    auto store = loadStore(dir, kHeader + "a 7 5 1000\nx 5 0 1001\n\n  a\t6  0\t2000\n");
    EXPECT_EQ(store->uniqueId, 7);
    EXPECT_EQ(store->numTrails, 2);
    // With uniqueId 7, vertices 4, 5 and 6 each get a loop with id 0; index lookup for id 0 finds
    // the loop on vertex 4, the first one met.
    EXPECT_EQ(allEdges(*store), (std::vector<Edge>{{4, 4, 0}, {5, 0, 1001}, {5, 5, 0}, {6, 0, 2000}, {6, 6, 0}, {7, 5, 1000}}));
    EXPECT_EQ(store->getEdgeSourceVertexId(edge(*store, 0)), 4);
}

// Where ids repeat, the edge index holds the edge that a walk over the vertices in id order meets
// first, whether it is prepared while loading or rebuilt from the graph.
TEST(LoadGraph, RepeatedIdsIndexTheEdgeOfTheSmallestVertex) {
    TempDir dir;
    // Id 1000 appears on vertices 9 and 3 (twice), and id 0 appears on vertex 2 and on the loops
    // of vertices 4 to 8; the three distinct ids are 1000, 0 and 5000.
    auto store = loadStore(dir, kHeader + "a 9 0 1000\na 3 0 1000\na 3 1 1000\na 2 0 0\na 8 1 5000\n");
    auto check = [&] {
        // Vertex 3 comes before vertex 9, and its edge 3->0 comes before 3->1 in file order, so
        // the index holds 3->0.
        EXPECT_EQ(store->getEdgeSourceVertexId(edge(*store, 1000)), 3);
        EXPECT_EQ(store->getEdgeTargetVertexId(edge(*store, 1000)), 0);
        EXPECT_EQ(store->getEdgeSourceVertexId(edge(*store, 0)), 2);  // before the loops of 4..8
        EXPECT_EQ(store->edgeIndex.size(), 3u);
    };
    check();
    store->indexTrails();  // a second call rebuilds by walking the graph
    check();
}

// More edges than one loading batch, sources spread over many vertices and some ids repeated on
// different vertices: out-edge lists keep the file's order, and the index prepared while loading
// is the one a walk over the graph builds.
TEST(LoadGraph, LargeFileKeepsFileOrderPerVertexAndIndexesLikeAWalk) {
    TempDir dir;
    std::string graph = kHeader;
    std::vector<std::vector<long>> idsOfVertex(400);
    unsigned state = 12345;
    // A linear congruential step mapped into vertices 4 to 399, giving a spread of sources that is
    // the same on every run.
    auto nextVertex = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<int>(4 + (state >> 8) % 396);
    };
    for (long t = 1; t <= 15000; ++t) {
        // For example, trail 9 uses ids 8000 to 8009 again, the same ids as trail 8, but on
        // different vertices.
        const long trail = t % 9 == 0 ? t - 1 : t;  // every ninth trail repeats the ids of the one before
        int source = nextVertex();
        for (long k = 0; k < 10; ++k) {
            // Each trail has ten edges, and the tenth always ends at vertex 0.
            const int target = k == 9 ? 0 : nextVertex();
            graph += "a " + std::to_string(source) + " " + std::to_string(target) + " " + std::to_string(trail * 1000 + k) + "\n";
            idsOfVertex[static_cast<std::size_t>(source)].push_back(trail * 1000 + k);
            source = target;
        }
    }
    auto store = loadStore(dir, graph);
    // 15000 trails of 10 edges each, plus one loop for each vertex from 4 to uniqueId-1.
    EXPECT_EQ(store->numEdges(), 150000 + (store->uniqueId - 4));
    for (int v = 4; v < 400; ++v) {
        std::vector<long> ids;
        auto [e, end] = boost::out_edges(store->vertexTable[static_cast<std::size_t>(v)], store->graph);
        for (; e != end; ++e) ids.push_back(store->getEdgeId(e));
        std::vector<long> expected = idsOfVertex[static_cast<std::size_t>(v)];
        // The loop on a vertex follows all of that vertex's loaded edges in its out-edge list.
        if (v < store->uniqueId) expected.push_back(0);
        ASSERT_EQ(ids, expected) << "vertex " << v;
    }
    std::vector<std::pair<long, Edge>> prepared;
    auto collect = [&](std::vector<std::pair<long, Edge>>& into) {
        store->edgeIndex.forEach([&](long id, const RepDataStruct::OutEdgeIter& e) {
            into.emplace_back(id, Edge{store->getEdgeSourceVertexId(e), store->getEdgeTargetVertexId(e), store->getEdgeId(e)});
        });
        std::sort(into.begin(), into.end());
    };
    collect(prepared);
    store->indexTrails();
    std::vector<std::pair<long, Edge>> walked;
    collect(walked);
    // 15000/9 = 1666 groups of nine trails, each with 8 distinct trails of 10 ids (133280 ids),
    // plus 6 leftover trails (60 ids) and id 0: 133341 in all.
    EXPECT_EQ(prepared.size(), 15000u / 9 * 8 * 10 + 15000u % 9 * 10 + 1);  // distinct ids and the loops' 0
    EXPECT_EQ(prepared, walked);
}

// A second graph file, loaded before or after indexing: indexTrails indexes the edges of both.
TEST(LoadGraph, SecondFileIsIndexedToo) {
    for (bool indexBetween : {true, false}) {
        SCOPED_TRACE(indexBetween ? "indexed between the loads" : "indexed after both loads");
        TempDir dir;
        dir.write("g.grp", kExampleGraph);
        // The second file adds a new id (3000) and repeats 1000 on vertex 1, which comes before
        // vertex 3 in the walk.
        dir.write("more.grp", kHeader + "a 3 0 3000\na 1 0 1000\n");
        RepDataStruct store(dir.path() + "/", "proj");
        testing::internal::CaptureStdout();
        store.loadGraph(dir.file("g.grp"));
        if (indexBetween) store.indexTrails();
        store.loadGraph(dir.file("more.grp"));
        store.indexTrails();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(store.edgeIndex.size(), 5u);
        EXPECT_EQ(store.getEdgeSourceVertexId(edge(store, 3000)), 3);
        EXPECT_EQ(store.getEdgeSourceVertexId(edge(store, 1000)), 1);  // vertex 1 comes before vertex 3
        // An id that only the first file contains stays indexed after the second load.
        EXPECT_EQ(store.getEdgeSourceVertexId(edge(store, 2001)), 4);
    }
}

TEST(LoadGraph, EdgesAddedAfterLoadingAreIndexed) {
    TempDir dir;
    auto store = std::make_unique<RepDataStruct>(dir.path() + "/", "proj");
    dir.write("g.grp", kExampleGraph);
    testing::internal::CaptureStdout();
    store->loadGraph(dir.file("g.grp"));
    testing::internal::GetCapturedStdout();
    // An edge added straight to the boost graph, bypassing the loader, is still found because
    // indexTrails walks the whole graph.
    boost::add_edge(store->vertexTable[9], store->vertexTable[0], 7000L, store->graph);
    store->indexTrails();
    EXPECT_EQ(store->getEdgeSourceVertexId(edge(*store, 7000)), 9);
    EXPECT_EQ(store->edgeIndex.size(), 5u);
}

TEST(LoadGraph, KeepsALastLineWithoutLineEnd) {
    TempDir dir;
    // The last edge line has no line end but still counts, both as an edge and as the one trail.
    auto store = loadStore(dir, kHeader + "a 3 2 1000\na 2 0 1001");
    EXPECT_EQ(store->numEdges(), 2);
    EXPECT_EQ(store->numTrails, 1);
}

TEST(LoadGraph, EdgeIdsAreNotCutTo32Bits) {
    TempDir dir;
    auto store = loadStore(dir, kHeader + "a 3 2 5000000000\na 2 0 5000000001\n");
    EXPECT_EQ(store->getEdgeId(edge(*store, 5000000001L)), 5000000001L);
    RepDataStruct::OutEdgeIter e;
    // 5000000001 - 4294967296 = 705032705, the id's low 32 bits; nothing is stored under it.
    EXPECT_FALSE(store->eid2edgeIter(5000000001L - 4294967296L, e));
}

TEST(LoadGraph, PrintsTheFileNameAndProgressMarks) {
    TempDir dir;
    std::string graph = kHeader;
    // 20001 edges; as in the Progress cases, a dot is printed at 0, 10000 and 20000, which gives
    // the three dots after the file name.
    for (int i = 0; i < 20001; ++i) graph += "a 3 2 " + std::to_string(1000 + i) + "\n";
    dir.write("g.grp", graph);
    RepDataStruct store(dir.path() + "/", "proj");
    testing::internal::CaptureStdout();
    store.loadGraph(dir.file("g.grp"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Load graph: " + dir.file("g.grp") + " ...\n");
}

// One rejected graph file, with the expected error text and the number of edges that must still be
// in the store after the failure.
struct BadGraph {
    const char* name;
    std::string content;
    std::string message;  // after "Error: <file>:"; the whole message when it starts with "Number"
    long edgesBefore;     // edges of the good lines before the bad one
};

// No edge comes from the failing line, and the message says where it is.
TEST(LoadGraph, RejectsLinesThatAreNoEdges) {
    const std::vector<BadGraph> cases = {
        {"source too large", kHeader + "a 3 2 1000\na 200000 0 1001\n",
         "Number of vertices exceed maximum allocation: MAX_VERTICES=200000", 1},
        {"target too large", kHeader + "a 3 2 1000\na 2 200000 1001\n", "6: vertex id 200000 is outside 0 to 199999", 1},
        {"negative source", kHeader + "a -2 0 1000\n", "5: vertex id -2 is outside 0 to 199999", 0},
        {"negative target", kHeader + "a 3 2 1000\na 2 -1 1001\n", "6: vertex id -1 is outside 0 to 199999", 1},
        {"word for a number", kHeader + "a 3 2 1000\na 2 x 1001\n",
         "6: expected three integers (source, target, edge id) after 'a', found 'x'", 1},
        {"fraction", kHeader + "a 3 2 1000.5\n", "5: expected three integers (source, target, edge id) after 'a', found '1000.5'", 0},
        {"edge id beyond 64 bits", kHeader + "a 3 2 99999999999999999999\n",
         "5: expected three integers (source, target, edge id) after 'a', found '99999999999999999999'", 0},
        {"truncated last line", kHeader + "a 3 2 1000\na 2 0\n", "6: the last edge line is incomplete; expected three integers after 'a'", 1},
        {"bad header value", "n four\nm 0\ns 1\nt 1\n", "1: expected an integer after 'n' in the header, found 'four'", 0},
        {"empty file", "", "1: the header ends early; expected a line 'n <count>'", 0},
        {"short header", "n 4\nm 0\n", "3: the header ends early; expected a line 's <count>'", 0},
    };
    for (const BadGraph& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("g.grp", c.content);
        RepDataStruct store(dir.path() + "/", "proj");
        const std::string expected = c.message.rfind("Number", 0) == 0 ? c.message : "Error: " + dir.file("g.grp") + ":" + c.message;
        testing::internal::CaptureStdout();
        try {
            store.loadGraph(dir.file("g.grp"));
            ADD_FAILURE() << "loaded";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.what(), expected);
            // Format errors go to the error stream, while a file that cannot be opened is reported
            // on standard output (see below).
            EXPECT_EQ(error.stream, FatalError::Stream::Err);
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.back(), '\n');  // the progress line is ended before the message
        // The good lines before the bad one stay loaded; the failing line adds nothing.
        EXPECT_EQ(store.numEdges(), c.edgesBefore);
        // The edges that a failed load added are indexed like any others.
        store.indexTrails();
        EXPECT_EQ(static_cast<long>(store.edgeIndex.size()), c.edgesBefore);
        if (c.edgesBefore > 0) {
            EXPECT_EQ(store.getEdgeSourceVertexId(edge(store, 1000)), 3);
        }
    }
}

TEST(LoadGraph, MissingFileIsReportedOnStandardOutput) {
    TempDir dir;
    RepDataStruct store(dir.path() + "/", "proj");
    try {
        store.loadGraph(dir.file("none.grp"));
        ADD_FAILURE() << "loaded";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.what(), "Error: The graph file " + dir.file("none.grp") + " cannot be opened");
        EXPECT_EQ(error.stream, FatalError::Stream::Out);
    }
}

TEST(LoadIndex, TabsAndBlanksLoadAlikeAndTheFirstLineOfAWordWins) {
    TempDir dir;
    // "the" appears twice: word2id keeps its first id, 1, yet id2word(3) still returns "the", and
    // the letter count includes the repeated word: 5+3+3+3+5 = 19.
    auto store = loadStore(dir, kHeader, "<EOL> 0\nthe\t1\ndog 2\nthe 3\nzebra\t4");
    EXPECT_EQ(store->index_size(), 5);
    EXPECT_EQ(store->word2id("the"), 1);
    EXPECT_EQ(store->id2word(1), "the");
    EXPECT_EQ(store->id2word(3), "the");
    EXPECT_EQ(store->word2id("zebra"), 4);  // kept without a final line end
    EXPECT_EQ(store->word2id("<EOL>"), 0);
    EXPECT_EQ(store->word2id("cat"), -1);
    // Ids outside 0 to index_size()-1 give an empty word, and an unknown word gives -1.
    EXPECT_EQ(store->id2word(-1), "");
    EXPECT_EQ(store->id2word(5), "");
    EXPECT_EQ(store->totalLetters, 5 + 3 + 3 + 3 + 5);
}

TEST(LoadIndex, IdsComeFromTheFileAndAddWordAppends) {
    TempDir dir;
    auto store = loadStore(dir, kHeader, "<EOL> 0\nb 7\n");
    EXPECT_EQ(store->word2id("b"), 7);
    // id2word finds words by their position in the file (b is the second line, so position 1),
    // while word2id returns the id written in the file (7).
    EXPECT_EQ(store->id2word(1), "b");
    store->addWord("c");
    store->addWord("b");
    // addWord appends at the next position and gives "c" id 2; adding "b" again takes position 3
    // but leaves word2id("b") at 7.
    EXPECT_EQ(store->word2id("c"), 2);
    EXPECT_EQ(store->word2id("b"), 7);
    EXPECT_EQ(store->id2word(3), "b");
}

TEST(LoadIndex, RejectsLinesWithoutAnId) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<EOL> 0\na 1\nb x\n", ":3: expected an id after the word, found 'x'"},
        {"<EOL> 0\na 1\nb\nc 3\n", ":4: expected an id after the word, found 'c'"},
        {"<EOL> 0\na 1\nb\n", ":3: the last line has no id after 'b'"},
    };
    for (const auto& [content, message] : cases) {
        SCOPED_TRACE(content);
        TempDir dir;
        dir.write("g.idx", content);
        RepDataStruct store(dir.path() + "/", "proj");
        testing::internal::CaptureStdout();
        EXPECT_THROW(
            {
                try {
                    store.loadIndex(dir.file("g.idx"));
                } catch (const FatalError& error) {
                    EXPECT_EQ(error.what(), "Error: " + dir.file("g.idx") + message);
                    throw;
                }
            },
            FatalError);
        // Even when loading fails, the progress line is ended, and only the two good lines before
        // the bad one are kept.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Load Index: " + dir.file("g.idx") + " .\n");
        EXPECT_EQ(store.index_size(), 2);
    }
}

TEST(LoadIndex, MissingFileIsReportedOnStandardOutput) {
    RepDataStruct store("", "proj");
    try {
        store.loadIndex("/nonexistent/x.idx");
        ADD_FAILURE() << "loaded";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Error: The index file /nonexistent/x.idx cannot be opened");
        EXPECT_EQ(error.stream, FatalError::Stream::Out);
    }
}

TEST(Progress, MarksEveryTenThousandAndCountsHundredThousands) {
    // Each case gives the count, the main and minor steps, and the exact text printed; with the
    // default steps, a count of 9999 prints nothing, and 100000 and 1500000 print the number of
    // hundred thousands.
    const std::vector<std::tuple<long, long, long, std::string>> cases = {
        {0, LOAD_MAIN_STEP, LOAD_MINOR_STEP, "."},      {9999, LOAD_MAIN_STEP, LOAD_MINOR_STEP, ""},
        {10000, LOAD_MAIN_STEP, LOAD_MINOR_STEP, "."},  {100000, LOAD_MAIN_STEP, LOAD_MINOR_STEP, "1"},
        {1500000, LOAD_MAIN_STEP, LOAD_MINOR_STEP, "15"}, {5, 200, 1, "."},
        {400, 200, 1, "."},                               {100000, 200, 1, "500"},
    };
    RepDataStruct store("", "proj");
    for (const auto& [n, mainStep, minorStep, expected] : cases) {
        testing::internal::CaptureStdout();
        store.printProgress(n, mainStep, minorStep);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << n << " " << mainStep << " " << minorStep;
    }
    testing::internal::CaptureStdout();
    // The one-argument call uses the default steps, so 200000 prints "2".
    store.printProgress(200000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2");
}

TEST(Deserialize, LoadsGraphDatFromTheWorkingDirectory) {
    TempDir dir;
    dir.write("graph.dat", kExampleGraph);
    dir.write("p.idx", kExampleIndex);
    const auto previous = std::filesystem::current_path();
    // deserialize reads graph.dat from the working directory rather than from the store's path
    // "elsewhere/"; the previous directory is restored right after the load, before the output
    // checks.
    std::filesystem::current_path(dir.path());
    RepDataStruct store("elsewhere/", "p");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(store.deserialize("p.idx"));
    const std::string out = testing::internal::GetCapturedStdout();
    std::filesystem::current_path(previous);
    EXPECT_EQ(out, "Load graph: graph.dat .\nLoad Index: p.idx .\n");
    EXPECT_EQ(store.numEdges(), 4);
    // Vertex ids are word ids: edge 1000 leaves vertex 3, which the index maps to "b".
    EXPECT_EQ(store.id2word(store.getEdgeSourceVertexId(edge(store, 1000))), "b");
}

TEST(Serialize, WritesTheGraphGroupedByVertex) {
    TempDir dir;
    auto store = loadStore(dir, kHeader + "a 5 2 1000\na 2 0 1001\n");
    EXPECT_TRUE(store->serialize("x"));
    // The file goes to path + prefix + "graph.dat". The header's n is 200000 and m counts three
    // edges including the loop, and the edge lines are grouped by source vertex in ascending
    // order, with the loop on vertex 4 written like any other edge.
    EXPECT_EQ(dir.read("xgraph.dat"), "n 200000\nm 3\ns 1\nt 0\na 2 0 1001\na 4 4 0\na 5 2 1000\n");
}

// Load, save, load: every edge comes back with its id, the trails read the same, and the second
// load adds its own loops beside the saved ones.
TEST(Serialize, RoundTripKeepsEveryTrailAndEdgeId) {
    TempDir dir;
    std::string graph = kHeader;
    // Builds 30 trails over vertices 4 to 43, where trail t has (t*7)%12+1 edges and its last edge
    // goes to 0; for example, trail 1 has 8 edges, ids 1000 to 1007, and trail 12 has a single
    // edge straight to 0.
    for (long t = 1; t <= 30; ++t)
        for (long k = 0; k <= (t * 7) % 12; ++k)
            graph += "a " + std::to_string(4 + (t * 13 + k * 5) % 40) + "\t" +
                     (k == (t * 7) % 12 ? std::string("0") : std::to_string(4 + (t * 13 + (k + 1) * 5) % 40)) + "\t" +
                     std::to_string(t * 1000 + k) + "\n";
    // A self-loop with an id beyond 32 bits sits on vertex 4 beside the loader's own id-0 loop,
    // and must survive the round trip.
    graph += "a 4 4 3000000000\n";
    auto first = loadStore(dir, graph);
    ASSERT_TRUE(first->serialize("saved."));
    auto second = std::make_unique<RepDataStruct>(dir.path() + "/", "proj");
    testing::internal::CaptureStdout();
    second->loadGraph(dir.file("saved.graph.dat"));
    second->indexTrails();
    testing::internal::GetCapturedStdout();

    std::vector<Edge> expected = allEdges(*first);
    // The saved id-0 loops reload as ordinary edges, and the loader then adds its own loops on 4
    // to uniqueId-1 again.
    for (int v = 4; v < first->uniqueId; ++v) expected.emplace_back(v, v, 0);  // the second set of loops
    std::vector<Edge> reloaded = allEdges(*second);
    std::sort(expected.begin(), expected.end());
    std::sort(reloaded.begin(), reloaded.end());
    EXPECT_EQ(reloaded, expected);
    EXPECT_EQ(second->numTrails, first->numTrails);
    EXPECT_EQ(second->uniqueId, first->uniqueId);
    for (long t = 1; t <= 30; ++t) {
        std::vector<long> before, after;
        first->getTrailVertices(t * 1000, before);
        second->getTrailVertices(t * 1000, after);
        EXPECT_EQ(after, before) << "trail " << t;
        // Starting from the trail's first edge id, getTrailVertices yields one vertex per edge of
        // the trail.
        EXPECT_EQ(before.size(), static_cast<std::size_t>((t * 7) % 12 + 1));
    }
    EXPECT_EQ(second->getEdgeId(edge(*second, 3000000000L)), 3000000000L);
}

TEST(Serialize, ReportsAFileThatCannotBeCreated) {
    TempDir dir;
    auto store = loadStore(dir, kExampleGraph);
    // Pointing the store's path at a directory that does not exist makes creating the output file
    // fail.
    store->path = dir.path() + "/missing/";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store->serialize("x"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: the graph file " + dir.path() + "/missing/xgraph.dat cannot be created"), std::string::npos) << err;
    EXPECT_EQ(store->numEdges(), 4);  // the store goes on as it was
}

TEST(GetVertex, FindsThePlaceInTheVertexListOrTheEnd) {
    RepDataStruct store("", "proj");
    for (long id : {0L, 1L, 4711L, 199999L}) {
        RepDataStruct::VertexIter v;
        // Ids from 0 to 199999 give the vertex iterator of vertexTable[id]; ids outside that range
        // give the end of the vertex list, as checked below.
        getVertex(store.graph, id, v);
        EXPECT_EQ(store.getVertexId(v), id);
        EXPECT_EQ(*v, store.vertexTable[static_cast<std::size_t>(id)]);
    }
    for (long id : {-1L, 200000L, 300000L}) {
        RepDataStruct::VertexIter v;
        getVertex(store.graph, id, v);
        EXPECT_TRUE(v == boost::vertices(store.graph).second) << id;
    }
}

}  // namespace
