// One entry of the segment memory: how often a segment key was pushed and the edge ids that came
// with its first push. The set is owned by whoever clears the memory, not by the element.
#pragma once

#include <vector>

namespace tessel {

struct SElement {
    int firstCount = 1;
    int count = 1;
    std::vector<long>* edgeIdSet = nullptr;  // ascending, each id once
};

}  // namespace tessel
