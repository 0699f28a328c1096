// An equivalence class: the words, patterns or classes that fill one slot of a pattern, with the
// counts and measures the learner keeps for it. It belongs to the pattern whose slot it fills.
#pragma once

#include <iosfwd>
#include <map>
#include <unordered_map>

namespace tessel {

class RecordInput;

class EquivalenceClass {
public:
    EquivalenceClass() = default;
    ~EquivalenceClass();

    // Writes the class record; content keys at or above threshold (pattern and class ids) move by
    // offset, as the id and the owner's id do, so that every key still names the same element.
    void serialize(long threshold, int offset, std::ostream& data, std::ostream& log) const;
    // Reads one class record (maps emptied first; a repeated key keeps its first value).
    void deserialize(RecordInput& in, std::ostream& log);

    long id = 0;
    long slotKey = 0;
    long patternId = 0;
    long patternSignature = 0;
    int sequenceLoc = 0;
    int totalOcc = 0;
    int totalOccInClass = 0;
    int validations = 0;
    int reserved = 0;  // carried through the patterns file; nothing reads it
    int capacity = 0;
    int hierarchyLevel = 1;
    float meanLength = 0;
    std::unordered_map<int, int> uniquePathsByKey;
    std::unordered_map<int, double> flowByKey;
    // Ordered by member id, so that every walk over the members (sums, prints, the file) repeats.
    std::map<long, int> content;
};

}  // namespace tessel
