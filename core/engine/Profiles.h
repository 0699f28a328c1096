// Where a word stands: its left- and right-neighbour distributions over the trails, and the
// clustering of a class's members by how alike those distributions are. Words that fill one
// narrow context alike (a transitive verb and a preposition both stand between a noun and a
// determiner) differ elsewhere, and their profiles tell them apart.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

class RepDataStruct;

namespace tessel {

class StateReader;
class StateWriter;

// A distribution over vertices: (vertex, weight) by ascending vertex, each vertex once.
using Distribution = std::vector<std::pair<long, double>>;

// The left neighbour of a trail's first vertex: the start of the sentence, which no vertex is.
inline constexpr long kSentenceStart = -1;

struct Profile {
    Distribution left;   // the vertices just before
    Distribution right;  // the vertices just after
};

// The cosine of two distributions; 0 when either is empty.
double cosine(const Distribution& a, const Distribution& b);
// The sum of the squared weights, in the distribution's order: what cosine divides by, squared.
double squaredNorm(const Distribution& d);
// How alike two profiles are: the mean of the cosines of their left and of their right sides, or
// with bothSides the smaller of the two (alike only as far as both sides are).
double similarity(const Profile& a, const Profile& b, bool bothSides = false);
// a + factor * b, by vertex.
Distribution added(const Distribution& a, const Distribution& b, double factor = 1.0);
// The distribution scaled to unit length (as it is when it is empty or all zero).
Distribution normalised(Distribution d);

// The profiles of the graph's vertices, counted over the consecutive pairs of its trails (edges
// with a positive id; the first vertex of a trail has kSentenceStart on its left) and normalised
// to unit length on each side.
class NeighbourProfiles {
public:
    void build(RepDataStruct& graph);
    bool built() const { return built_; }
    // The vertex's profile; an empty one for a vertex no trail passes.
    const Profile& of(long vertex) const;
    // The vertices some trail passes, ascending.
    std::vector<long> vertices() const;
    // The profiles as built, for a checkpoint, and back.
    void saveState(StateWriter& out) const;
    void restoreState(StateReader& in);

private:
    bool built_ = false;
    std::unordered_map<long, Profile> profiles_;
    Profile empty_;
};

// A class member and the weight it carries (the rows or occurrences that support it).
struct WeightedMember {
    long member;
    long weight;
};

// Average linkage over n items: the two most alike clusters merge while their mean pairwise
// similarity is at least threshold (ties go to the pair that comes first in index order). The
// clusters, each ascending, in the order of their first index. alike(i, j) for i < j.
std::vector<std::vector<std::size_t>> averageLinkage(std::size_t n,
                                                    const std::function<double(std::size_t, std::size_t)>& alike,
                                                    double threshold);

// The members clustered by average linkage: the two most alike clusters merge while their mean
// pairwise similarity is at least threshold (ties go to the pair that comes first in member
// order). Returns the members, ascending, of the cluster with the greatest weight (ties: the one
// whose first member comes first). alike(i, j) gives the similarity of members[i] and members[j].
std::vector<long> strongestCluster(const std::vector<WeightedMember>& members,
                                   const std::function<double(std::size_t, std::size_t)>& alike, double threshold);

}  // namespace tessel
