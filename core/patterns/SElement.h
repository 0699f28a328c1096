// One entry of the segment memory: how often a segment key was pushed and the occurrences (edge
// ids) that came with its first push. The occurrences are shared with the engine's caches, so the
// entry never copies them.
#pragma once

#include <memory>
#include <vector>

namespace tessel {

struct SElement {
    int firstCount = 1;
    int count = 1;
    std::shared_ptr<const std::vector<long>> edgeIdSet;  // ascending, each id once
    // The sub-path whose true occurrences edgeIdSet holds (engine/SearchCache.h), or -1 when its
    // set came from another key's set.
    long origin = -1;
};

}  // namespace tessel
