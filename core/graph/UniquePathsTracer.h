// The path hashes of rewired pattern occurrences, per pattern, and the place of the occurrence
// being rewired; the unique-path count of a pattern reads them.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

struct UniquePathsTracer {
    using PathHashes = std::unordered_map<long, long>;  // first edge id of an occurrence -> path hash

    std::unordered_map<long, std::unique_ptr<PathHashes>> pathHashes;  // pattern id -> its occurrences
    std::unordered_map<long, std::unique_ptr<PathHashes>>::iterator currentPattern;
    PathHashes::iterator currentPath;
    std::vector<int> pathVertices;  // vertex ids of the sub-path being replaced
};
