// The significance record of one segment of a pattern: its p-value, where it begins and ends, how
// many paths run through it and the left and right probabilities and significances.
#pragma once

#include <vector>

namespace tessel {

class Bundle {
public:
    double pValue = 0;
    int rightEnd = 0;
    int leftEnd = 0;
    int paths = 0;
    double probLeft = 0;
    double probRight = 0;
    double sigLeft = 0;
    double sigRight = 0;
    std::vector<long> segment;
};

}  // namespace tessel
