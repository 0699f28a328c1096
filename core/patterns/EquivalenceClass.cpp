/*
 * Stores an equivalence class as a binary record and reads it back, writing a text log alongside.
 * serialize builds the whole record in a RecordOutput: the fixed fields first, then three
 * count-prefixed maps (unique paths, flow and content), and writes the bytes in one call.
 * deserialize reads the same fields in the same order, using readEntries for the maps, so the two
 * must change together. Ids written out are shifted by offset, and content keys pass through
 * shiftedId with threshold. Reading undoes none of these shifts.
 */
#include "patterns/EquivalenceClass.h"

#include "patterns/RecordIO.h"
#include "patterns/RecordSizes.h"

#include <ostream>
#include <string>

namespace tessel {

namespace {

// Reads a count and that many (int32 key, value) entries into the map (a repeated key keeps its
// first value), logging each entry and a line end.
template <class Map, class ReadValue>
void readEntries(RecordInput& in, std::ostream& log, Map& map, const std::string& what, std::size_t entryBytes,
                 ReadValue readValue) {
    const std::string keyField = what + " key";
    for (std::int32_t n = in.getCount((what + " count").c_str(), entryBytes); n > 0; --n) {
        const typename Map::key_type key = in.getInt32(keyField.c_str());
        const typename Map::mapped_type value = readValue();
        map.emplace(key, value);
        log << "(" << key << "," << value << ") ";
    }
    log << '\n';
}

// Logs each entry in map order, followed by a line end, matching the layout readEntries logs.
template <class Map>
void logEntries(std::ostream& log, const Map& map) {
    for (const auto& [key, value] : map) log << "(" << key << "," << value << ") ";
    log << '\n';
}

}  // namespace

EquivalenceClass::~EquivalenceClass() {
    uniquePathsByKey.clear();
    flowByKey.clear();
    content.clear();
}

// The field order here is the order deserialize reads them. Each map's size is written before its
// entries so that the reader knows how many entries follow.
void EquivalenceClass::serialize(long threshold, int offset, std::ostream& data, std::ostream& log) const {
    RecordOutput out;
    out.putInt32(id + offset);
    const long owner = patternId == 0 ? 0 : patternId + offset;  // 0: a class of the trails, no pattern's
    out.putInt32(owner);
    out.putInt32(patternSignature);
    out.putInt32(sequenceLoc);
    out.putInt32(totalOcc);
    out.putInt32(totalOccInClass);
    out.putInt32(validations);
    out.putInt32(reserved);
    out.putFloat(meanLength);
    out.putInt32(capacity);
    out.putInt32(hierarchyLevel);
    out.putInt32(static_cast<long>(uniquePathsByKey.size()));
    for (const auto& [key, value] : uniquePathsByKey) {
        out.putInt32(key);
        out.putInt32(value);
    }
    out.putInt32(static_cast<long>(flowByKey.size()));
    for (const auto& [key, value] : flowByKey) {
        out.putInt32(key);
        out.putDouble(value);
    }
    out.putInt32(static_cast<long>(content.size()));
    for (const auto& [key, value] : content) {
        out.putInt32(shiftedId(key, threshold, offset));
        out.putInt32(value);
    }
    // The record reaches data only once it is complete, so a failure while building it writes
    // nothing.
    data.write(out.bytes().data(), static_cast<std::streamsize>(out.bytes().size()));

    log << "EQU CLASSES ID: " << id + offset << '\n';
    log << "PATTERN ID: " << owner << '\n';
    log << "EQU CLASSES UNIQUE_PATHS: ";
    logEntries(log, uniquePathsByKey);
    log << "EQU CLASSES FLOW: ";
    logEntries(log, flowByKey);
    log << "EQU CLASSES CONTENT: ";
    logEntries(log, content);
    log << "END" << '\n';
}

// The maps are cleared first. Otherwise readEntries, whose emplace keeps existing keys, would let
// old entries shadow the ones being read.
void EquivalenceClass::deserialize(RecordInput& in, std::ostream& log) {
    uniquePathsByKey.clear();
    flowByKey.clear();
    content.clear();

    id = in.getInt32("class id");
    patternId = in.getInt32("pattern id");
    patternSignature = in.getInt32("pattern signature");
    sequenceLoc = in.getInt32("sequence loc");
    totalOcc = in.getInt32("total occ");
    totalOccInClass = in.getInt32("total occ in class");
    validations = in.getInt32("validations");
    // The reserved field is read back under the label "further int".
    reserved = in.getInt32("further int");
    meanLength = in.getFloat("mean length");
    capacity = in.getInt32("capacity");
    hierarchyLevel = in.getInt32("hierarchy level");
    log << "ID " << id << '\n';
    log << "PATTERN ID " << patternId << '\n';
    log << "PATTERN SIGNATURE " << patternSignature << '\n';
    log << "SEQUENCE LOC " << sequenceLoc << '\n';
    log << "TOTAL OCC " << totalOcc << '\n';
    log << "TOTAL OCC IN CLASS " << totalOccInClass << '\n';
    log << "MEAN LENGTH " << meanLength << '\n';
    log << "CAPACITY " << capacity << '\n';
    log << "HIERARCHY LEVEL " << hierarchyLevel << '\n';

    log << "EQU CLASSES UNIQUE PATHS: ";
    readEntries(in, log, uniquePathsByKey, "unique-path", recordsize::kIntPair, [&] { return in.getInt32("unique-path value"); });
    log << "EQU CLASSES FLOW: ";
    readEntries(in, log, flowByKey, "flow", recordsize::kIntDoublePair, [&] { return in.getDouble("flow value"); });
    log << "EQU CLASSES CONTENT: ";
    readEntries(in, log, content, "content", recordsize::kIntPair, [&] { return in.getInt32("content value"); });
}

}  // namespace tessel
