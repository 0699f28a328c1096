// The paths report and the listings of one trail.
#include "GraphFiles.h"

#include <sys/stat.h>

namespace {

using namespace graph_test;
using testing_support::TempDir;

// Trail 1: "* the dog runs"; trail 2 passes the pattern vertex 25; trail 4 repeats "dog".
class TrailReports : public testing::Test {
protected:
    void SetUp() override {
        // The third argument maps words to vertex ids. Vertex 25 has no word.
        store = loadStore(dir,
                          kHeader + "a 2 8 1000\na 8 6 1001\na 6 7 1002\na 7 0 1003\n"
                                    "a 2 25 2000\na 25 7 2001\na 7 0 2002\n"
                                    "a 6 6 4000\na 6 0 4001\n",
                          "<EOL> 0\n# 1\n* 2\na 3\nb 4\nc 5\ndog 6\nruns 7\nthe 8\n");
    }

    // Runs a writer on a fresh file and returns what it wrote.
    template <class Write>
    std::string written(Write write) {
        std::ofstream out(dir.file("listing.txt"));
        write(out);
        // Closing flushes the stream before the file is read back.
        out.close();
        return dir.read("listing.txt");
    }

    TempDir dir;
    std::unique_ptr<RepDataStruct> store;
};

TEST_F(TrailReports, PrintTrailListsEveryEdgeOfTheWholeTrail) {
    const RepDataStruct::OutEdgeIter e = edge(*store, 1002);
    // Each line shows the source, its word, the id, the vertex pair, both words and the id again.
    // Given edge 1002, the listing still starts at the trail's first edge.
    EXPECT_EQ(written([&](std::ofstream& out) { store->printTrail(e, out); }),
              " 2: * -<1000>--> (2,8) => [*,the] : 1000\n"
              " 8: the -<1001>--> (8,6) => [the,dog] : 1001\n"
              " 6: dog -<1002>--> (6,7) => [dog,runs] : 1002\n"
              " 7: runs -<1003>--> (7,0) => [runs,<EOL>] : 1003\n"
              "\n");
    // Printing does not move the caller's iterator.
    EXPECT_EQ(store->getEdgeId(e), 1002);
    EXPECT_EQ(written([&](std::ofstream& out) { store->printTrail(edge(*store, 2001), out); }),
              " 2: * -<2000>--> (2,25) => [*,] : 2000\n"
              " 25:  -<2001>--> (25,7) => [,runs] : 2001\n"
              " 7: runs -<2002>--> (7,0) => [runs,<EOL>] : 2002\n"
              "\n");
}

TEST_F(TrailReports, PrintTrailOnStandardOutputShowsWordsAndOtherVertices) {
    // Words are each followed by a space, and vertices without a word are printed in parentheses.
    // The end vertex 0 is not printed.
    const std::vector<std::pair<long, std::string>> cases = {
        {1003, "* the dog runs \n"},
        {2000, "* (25) runs \n"},
    };
    for (const auto& [id, expected] : cases) {
        testing::internal::CaptureStdout();
        store->printTrail(edge(*store, id));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    }
}

TEST_F(TrailReports, TrailVerticesNameNonWordsOrAllAndCountThem) {
    // Output starts at the given edge rather than the trail's start: 1002 lists only 6 and 7. The
    // non-numeric form lists only vertices without a word.
    const std::vector<std::tuple<long, bool, std::string>> cases = {
        {1000, true, "2\t8\t6\t7\t\n"},
        {1000, false, "\n"},
        {1002, true, "6\t7\t\n"},
        {2000, false, "25\t\n"},
    };
    for (const auto& [id, numeric, expected] : cases) {
        RepDataStruct::VertexCounts counts;
        EXPECT_EQ(written([&](std::ofstream& out) { store->printTrailVertices(edge(*store, id), counts, out, numeric); }),
                  expected)
            << id << " " << numeric;
    }
    RepDataStruct::VertexCounts counts = {{7, 5}};
    written([&](std::ofstream& out) { store->printTrailVertices(edge(*store, 4000), counts, out, true); });
    written([&](std::ofstream& out) { store->printTrailVertices(edge(*store, 1002), counts, out, true); });
    // Each printed vertex is counted. Trail 4000 prints 6 twice and 1002 prints 6 and 7, so 6
    // reaches 3 and the existing 5 for vertex 7 becomes 6.
    EXPECT_EQ(counts, (RepDataStruct::VertexCounts{{7, 6}, {6, 3}}));
    EXPECT_EQ(counts.begin()->first, 7);  // highest vertex first
}

TEST_F(TrailReports, PathsReportHasALinePerExistingTrail) {
    const std::vector<std::tuple<long, bool, std::string>> cases = {
        {10, true, "2\t8\t6\t7\t\n2\t25\t7\t\n6\t6\t\n"},
        {10, false, "\n25\t\n\n"},
        {2, true, "2\t8\t6\t7\t\n2\t25\t7\t\n"},
        {0, true, ""},
    };
    for (const auto& [count, numeric, expected] : cases) {
        store->printTrails(count, numeric);
        EXPECT_EQ(dir.read("proj.paths.txt"), expected) << count << " " << numeric;
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"g.grp", "g.idx", "proj.paths.txt"}));  // no temporary left
}

TEST_F(TrailReports, PathsReportThatCannotBeCreatedIsReported) {
    store->path = dir.path() + "/missing/";
    testing::internal::CaptureStdout();
    store->printTrails(10, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: paths file does not open\n");
    // The failure is only printed, and the missing directory is not created.
    EXPECT_FALSE(dir.exists("missing"));
}

}  // namespace
