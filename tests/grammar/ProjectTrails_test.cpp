// The trails of a project as tessel_grammar reads them out of its graph file.
#include "Project.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

std::vector<std::vector<long>> trailsOf(const std::string& graph) {
    TempDir dir;
    dir.write("p.idx", "<EOL> 0\n# 1\n* 2\n~ 3\na 4\nb 5\n");
    dir.write("graph.dat", "n 6\nm 0\ns 1\nt 1\n" + graph);
    return grammar::loadProject(grammar::locateFiles(dir.file("p.idx"), dir.file("graph.dat"), "")).trails;
}

TEST(ProjectTrails, InOrderOfTheirFirstIdAndEndingInAWordWithoutAnEndEdge) {
    // Trail 2000 comes first in the file; trail 3000 lost its end edge.
    const auto trails = trailsOf("a 2 5 2000\na 5 0 2001\na 2 4 1000\na 4 5 1001\na 5 0 1002\na 2 4 3000\n");
    EXPECT_EQ(trails, (std::vector<std::vector<long>>{{2, 4, 5}, {2, 5}, {2, 4}}));
}

// Ids that run on past a trail's thousand (a damaged graph file) end each trail at its last id,
// so that no trail reads on through the next ones.
TEST(ProjectTrails, ATrailEndsAtTheLastIdOfItsThousand) {
    std::string graph;
    for (long id = 1000; id < 3500; ++id) graph += "a " + std::to_string(4 + id % 2) + " " + std::to_string(5 - id % 2) + " " + std::to_string(id) + "\n";
    graph += "a 4 0 3500\n";
    const auto trails = trailsOf(graph);
    ASSERT_EQ(trails.size(), 3u);
    EXPECT_EQ(trails[0].size(), 1001u);  // the sources of ids 1000 to 1999, and the target of 1999
    EXPECT_EQ(trails[1].size(), 1001u);
    EXPECT_EQ(trails[2].size(), 501u);   // ids 3000 to 3500, the last one to the end vertex
    EXPECT_EQ(trails[0].front(), 4);
    EXPECT_EQ(trails[0].back(), 4);      // 1999 runs from 5 to 4
}

}  // namespace
