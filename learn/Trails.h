// The search paths of a learning run: the trails of the graph as loaded, each named by its number
// and the id of its first edge, in ascending trail number or in a seeded shuffled order.
#pragma once

#include "Options.h"

#include <cstdint>
#include <vector>

class RepDataStruct;

namespace learn {

struct Trail {
    long number = 0;     // edge id / 1000
    long firstEdge = 0;  // the smallest edge id of the trail in the graph's edge index

    bool operator==(const Trail& other) const { return number == other.number && firstEdge == other.firstEdge; }
};

// Every trail of the graph, ascending by number. A trail is found by its edges in the edge index
// (ids of 1000 and more; loops carry 0 and the edges into pattern vertices negative ids), so
// trail numbers need not be contiguous; its first edge is the smallest id under its number.
std::vector<Trail> listTrails(const RepDataStruct& graph);

// The trails whose numbers lie in the range (all of them without one).
std::vector<Trail> selectTrails(const std::vector<Trail>& trails, const std::optional<TrailRange>& range);

// A small deterministic generator (SplitMix64), the same on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Where the generator stands; Random(state()) goes on from there.
    std::uint64_t state() const { return state_; }
    std::uint64_t next();
    // Uniform in [0, bound), bound > 0, without modulo bias.
    std::uint64_t below(std::uint64_t bound);

private:
    std::uint64_t state_;
};

// Fisher-Yates shuffle driven by the generator.
void shuffleTrails(std::vector<Trail>& trails, Random& random);

}  // namespace learn
