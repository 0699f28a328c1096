// A pattern: a generalised sequence of words, patterns and slots (element 0) with the classes that
// fill its slots (owned), its measures and the significance record of its segment.
#pragma once

#include "patterns/Bundle.h"

#include "util/TntMatrix.h"

#include <iosfwd>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tessel {

class EquivalenceClass;
class RecordInput;

class Pattern {
public:
    using SlotRef = std::pair<long, unsigned>;  // slot key, position in the sequence

    Pattern() = default;
    // Copies the sequence and computes the slot refs from it.
    Pattern(long id, long signature, const std::vector<long>& sequence);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Rebuilds slotRefs: one (key, position) per slot, the key hashing the elements up to the
    // slot and the slot's position. The last element of a sequence of three or more is not examined.
    void setPatternEquClassesRef();

    // Writes the pattern record; sequence elements at or above threshold move by offset, as do
    // the pattern's id and its class ids.
    void serialize(long threshold, int offset, std::ostream& data, std::ostream& log) const;
    // Reads one pattern record; its class ids are looked up in classes and the classes found are
    // taken over (the caller makes sure each class is taken once).
    void deserialize(RecordInput& in, const std::unordered_map<long, EquivalenceClass*>& classes, std::ostream& log);

    std::vector<long> sequence;
    std::vector<int> matrixRows;     // ascending, each row once
    std::vector<long> startEdgeIds;  // ascending, each id once
    long id = 0;
    long signature = 0;
    float significance = 0;
    float length = 0;
    std::vector<SlotRef> slotRefs;
    std::vector<EquivalenceClass*> equClasses;
    int capacity = 0;
    float flow = 0;
    std::pair<int, int> window{0, 0};
    int uniquePaths = 0;
    int hierarchyLevel = 1;
    TNT::Matrix<long>* generalizedMatrix = nullptr;
    TNT::Matrix<long>* fullMatrix = nullptr;
    std::vector<long>* rowStartEdgeIds = nullptr;
    Bundle bundle;
    bool isNew = true;
    // Set on a candidate whose start edge ids are still to be read from its rows: startEdgeIds
    // is then empty, and the ids are those that rowStartEdgeIds holds for its matrixRows (in row
    // order, ascending). Most candidates never become motifs, so their ids are never read.
    bool startIdsInRows = false;
    // Reads the start edge ids from the rows when they are still there.
    void fillStartEdgeIds();
};

}  // namespace tessel
