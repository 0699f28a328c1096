// Tells which values were met before since the last next(): vertex ids by a stamp per vertex,
// other values in a set.
#pragma once

#include "graph/RepDataStruct.h"

#include <algorithm>
#include <set>
#include <vector>

namespace tessel {

class DistinctValues {
public:
    void next() {
        if (++stamp_ == 0) {  // the stamps wrapped: none may look met
            std::fill(stamps_.begin(), stamps_.end(), 0u);
            stamp_ = 1;
        }
        others_.clear();
    }
    // True the first time a value is met since next().
    bool first(long v) {
        if (v >= 0 && v < MAX_VERTICES) {
            if (stamps_.empty()) stamps_.assign(static_cast<std::size_t>(MAX_VERTICES), 0);
            unsigned& seen = stamps_[static_cast<std::size_t>(v)];
            if (seen == stamp_) return false;
            seen = stamp_;
            return true;
        }
        return others_.insert(v).second;
    }
    // Whether the value was met since next(), without meeting it.
    bool met(long v) const {
        if (v >= 0 && v < MAX_VERTICES) return !stamps_.empty() && stamps_[static_cast<std::size_t>(v)] == stamp_;
        return others_.count(v) != 0;
    }

private:
    std::vector<unsigned> stamps_;
    unsigned stamp_ = 0;
    std::set<long> others_;
};

}  // namespace tessel
