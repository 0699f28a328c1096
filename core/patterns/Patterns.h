// The pattern store: patterns by id, by score and by signature, every equivalence class by id, the
// index from a member to the classes that hold it, and the matrices that candidates point into.
// It is saved to and loaded from the binary patterns file.
#pragma once

#include "patterns/EquivalenceClass.h"
#include "patterns/Pattern.h"

#include "util/TntMatrix.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessel {

class StateReader;
class StateWriter;

// Scores are compared at single precision: keys equal as floats count as equal and keep the order
// in which they were inserted.
struct GreaterAsFloat {
    bool operator()(double a, double b) const { return static_cast<float>(a) > static_cast<float>(b); }
};

class Patterns {
public:
    Patterns() = default;
    // Deletes every pattern of byId (each deletes its classes) and the registered matrices and vectors.
    ~Patterns();
    Patterns(const Patterns&) = delete;
    Patterns& operator=(const Patterns&) = delete;

    // Writes path + name + "patterns.dat": classes, patterns, member index. Ids at or above
    // threshold move by offset; words below it stay. The file replaces the old one only once it
    // is complete; a failure to write throws FatalError.
    void serialize(long threshold, int offset, const std::string& name, const std::string& path, std::ostream& log) const;
    // Reads path + "patterns.dat" into the store and returns the largest pattern id read (0 when
    // there is none). elements receives the sum of the class content sizes and sequence lengths.
    // A file that ends early or holds an impossible count throws FatalError naming the file.
    long deserialize(const std::string& path, long& elements, std::ostream& log);
    // The same for a named file; also reports the largest class id read through maxClassId.
    long deserializeFile(const std::string& file, long& elements, long& maxClassId, std::ostream& log);

    std::multimap<long, Pattern*> byId;
    std::multimap<double, Pattern*, GreaterAsFloat> ranked;
    std::unordered_map<long, EquivalenceClass*> classes;
    // Ordered by member; the class ids of one member keep the order in which they were entered.
    std::multimap<long, long> memberIndex;
    std::unordered_map<long, Pattern*> bySignature;
    std::set<TNT::Matrix<long>*> generalizedMatrices;
    std::set<TNT::Matrix<long>*> fullMatrices;
    std::set<std::vector<long>*> edgeIdVectors;

    // Enters a class that no pattern owns (one that stands in the trails themselves) under its id;
    // the store keeps it alive. The class, or null when its id is taken.
    EquivalenceClass* adoptClass(std::unique_ptr<EquivalenceClass> c);

    // The whole store as learning left it, every field and every order included, for a
    // checkpoint (StoreState.cpp); restoreState fills an empty store with what saveState wrote.
    // Candidate matrices are not kept: only the candidates of a search path point into them.
    void saveState(StateWriter& out) const;
    void restoreState(StateReader& in);

private:
    // Classes read from a file that no pattern took (or whose id was already taken): the store
    // keeps them alive and frees them, since no pattern owns them.
    std::vector<std::unique_ptr<EquivalenceClass>> unownedClasses_;
};

}  // namespace tessel
