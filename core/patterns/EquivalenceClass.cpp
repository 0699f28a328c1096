#include "patterns/EquivalenceClass.h"

#include "patterns/RecordIO.h"
#include "patterns/RecordSizes.h"

#include <ostream>

namespace tessel {

namespace {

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

void EquivalenceClass::serialize(long threshold, int offset, std::ostream& data, std::ostream& log) const {
    RecordOutput out;
    out.putInt32(id + offset);
    out.putInt32(patternId + offset);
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
    data.write(out.bytes().data(), static_cast<std::streamsize>(out.bytes().size()));

    log << "EQU CLASSES ID: " << id + offset << '\n';
    log << "PATTERN ID: " << patternId + offset << '\n';
    log << "EQU CLASSES UNIQUE_PATHS: ";
    logEntries(log, uniquePathsByKey);
    log << "EQU CLASSES FLOW: ";
    logEntries(log, flowByKey);
    log << "EQU CLASSES CONTENT: ";
    logEntries(log, content);
    log << "END" << '\n';
}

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
    for (std::int32_t n = in.getCount("unique-path count", recordsize::kIntPair); n > 0; --n) {
        const int key = in.getInt32("unique-path key");
        const int value = in.getInt32("unique-path value");
        uniquePathsByKey.emplace(key, value);
        log << "(" << key << "," << value << ") ";
    }
    log << '\n';
    log << "EQU CLASSES FLOW: ";
    for (std::int32_t n = in.getCount("flow count", recordsize::kIntDoublePair); n > 0; --n) {
        const int key = in.getInt32("flow key");
        const double value = in.getDouble("flow value");
        flowByKey.emplace(key, value);
        log << "(" << key << "," << value << ") ";
    }
    log << '\n';
    log << "EQU CLASSES CONTENT: ";
    for (std::int32_t n = in.getCount("content count", recordsize::kIntPair); n > 0; --n) {
        const long key = in.getInt32("content key");
        const int value = in.getInt32("content value");
        content.emplace(key, value);
        log << "(" << key << "," << value << ") ";
    }
    log << '\n';
}

}  // namespace tessel
