/*
 * Builds a pattern's slot keys, fills its start edge ids on demand, deletes the classes it owns,
 * and writes or reads its binary record. serialize and deserialize share one field order: the
 * sequence (count, width, elements), then the rows (count, width, rows), then the id, signature,
 * scalar measures, bundle, slot refs and class ids. A change to either method must be made in the
 * other as well. Both methods also write a text trace to log as they go. The constructor derives
 * slotRefs from the sequence, while deserialize takes them from the record.
 */
#include "patterns/Pattern.h"

#include <algorithm>

#include "patterns/EquivalenceClass.h"
#include "patterns/RecordIO.h"
#include "patterns/RecordSizes.h"
#include "util/ElementHash.h"

#include <ostream>

namespace tessel {

namespace {

// Puts the bundle's fields on one line in the same order as the record holds them, so a log line
// can be matched field by field against the bytes.
void logBundle(std::ostream& log, const Bundle& b) {
    log << "BUNDLE: " << b.pValue << " " << b.rightEnd << " " << b.leftEnd << " " << b.paths << " " << b.probLeft
        << " " << b.probRight << " " << b.sigLeft << " " << b.sigRight << '\n';
}

}  // namespace

Pattern::Pattern(long patternId, long patternSignature, const std::vector<long>& elements)
    : sequence(elements.begin(), elements.end()), id(patternId), signature(patternSignature) {
    // slotRefs depend only on the sequence. If the sequence changes later, this must run again for
    // slotRefs to match it.
    setPatternEquClassesRef();
}

void Pattern::fillStartEdgeIds() {
    // Does nothing unless the ids are still pending, so a repeated call keeps whatever the first
    // call produced.
    if (!startIdsInRows) return;
    startIdsInRows = false;
    startEdgeIds.clear();
    // The flag is already cleared here, so with no row table the ids stay empty and are not looked
    // for again.
    if (!rowStartEdgeIds) return;
    startEdgeIds.reserve(matrixRows.size());
    // matrixRows is ascending with each row once, so this gives one id per row, in row order. Each
    // row must be an index within *rowStartEdgeIds.
    for (int row : matrixRows) startEdgeIds.push_back((*rowStartEdgeIds)[static_cast<std::size_t>(row)]);
}

Pattern::~Pattern() {
    // Every class in equClasses belongs to the pattern, including those that deserialize took from
    // the caller's table. Deleting a null entry does nothing.
    for (EquivalenceClass* c : equClasses) delete c;
}

void Pattern::setPatternEquClassesRef() {
    slotRefs.clear();
    ElementHash key;
    const std::size_t n = sequence.size();
    for (std::size_t i = 0; i < n; ++i) {
        // [5, 0, 7] yields one ref, at position 1, and [5, 7, 0] yields none, because a slot in
        // last place of three or more elements is never reached. [7, 0] yields a ref at position
        // 1.
        if (i == n - 1 && i > 1) break;
        // The key grows with every element, slots included, so a slot's key depends on all the
        // elements before it.
        key.append(sequence[i]);
        if (sequence[i] == 0) {
            ElementHash slot = key;
            slot.add(':');
            // Positions fold modulo 255, so positions 1 and 256 give the same code and only the
            // prefix hashed before them tells them apart.
            slot.addCode(static_cast<int>(i % 255));
            // The hash is narrowed to 32 bits, matching the int32 that serialize writes for each
            // key.
            slotRefs.emplace_back(static_cast<std::int32_t>(slot.value()), static_cast<unsigned>(i));
        }
    }
}

void Pattern::serialize(long threshold, int offset, std::ostream& data, std::ostream& log) const {
    RecordOutput out;
    out.putUint32(sequence.size());
    out.putInt32(4);
    log << "SEQUENCE: ";
    for (long element : sequence) {
        // Only sequence elements go through shiftedId with the threshold. The pattern id and the
        // class ids below are moved by offset whatever their value.
        const long written = shiftedId(element, threshold, offset);
        out.putInt32(written);
        log << written << " ";
    }
    log << '\n';
    // Row numbers are written as they stand and are not moved by offset.
    out.putUint32(matrixRows.size());
    out.putInt32(4);
    log << "INDEX: ";
    for (int row : matrixRows) {
        out.putInt32(row);
        log << row << " ";
    }
    log << '\n';
    out.putInt32(id + offset);
    out.putInt32(signature);
    out.putFloat(significance);
    out.putFloat(length);
    out.putInt32(capacity);
    out.putFloat(flow);
    out.putInt32(uniquePaths);
    out.putInt32(hierarchyLevel);
    out.putDouble(bundle.pValue);
    out.putInt32(bundle.rightEnd);
    out.putInt32(bundle.leftEnd);
    out.putInt32(bundle.paths);
    out.putDouble(bundle.probLeft);
    out.putDouble(bundle.probRight);
    out.putDouble(bundle.sigLeft);
    out.putDouble(bundle.sigRight);
    log << "ID " << id + offset << '\n';
    log << "SIGNATURE " << signature << '\n';
    log << "SIGNIFICANCE " << significance << '\n';
    log << "LENGTH " << length << '\n';
    logBundle(log, bundle);

    // The refs are written as stored, not recomputed, and deserialize reads them back the same
    // way.
    out.putInt32(static_cast<long>(slotRefs.size()));
    log << "EQU CLASSES REF";
    for (const auto& [key, position] : slotRefs) {
        out.putInt32(key);
        out.putUint32(position);
        log << "(" << key << "," << position << ") ";
    }
    log << '\n';
    // A slot whose class is still missing (null) has nothing to name and is left out.
    long classCount = 0;
    for (const EquivalenceClass* c : equClasses) classCount += c != nullptr;
    // The count written equals the number of ids that follow, so a reader stays in step even while
    // some slots have no class.
    out.putInt32(classCount);
    log << "EQU CLASSES ";
    for (const EquivalenceClass* c : equClasses) {
        if (!c) continue;
        out.putInt32(c->id + offset);
        log << c->id + offset << " ";
    }
    // The record reaches data in one write, and only once it is complete; log has been written to
    // along the way.
    data.write(out.bytes().data(), static_cast<std::streamsize>(out.bytes().size()));
}

void Pattern::deserialize(RecordInput& in, const std::unordered_map<long, EquivalenceClass*>& classes,
                          std::ostream& log) {
    log << "\n\nSEQUENCE: ";
    const std::uint32_t elements = in.getUint32("sequence length");
    in.getInt32("element width");  // elements are always 4 bytes, whatever the width says
    in.requireEntries(elements, recordsize::kElement, "sequence length");
    sequence.clear();
    sequence.reserve(elements);
    for (std::uint32_t i = 0; i < elements; ++i) {
        sequence.push_back(in.getInt32("sequence element"));
        log << sequence.back() << " ";
    }
    log << '\n';

    const std::uint32_t rows = in.getUint32("row count");
    in.getInt32("row width");
    in.requireEntries(rows, recordsize::kElement, "row count");
    log << "INDEX: SIZE = " << rows;
    for (std::uint32_t i = 0; i < rows; ++i) {
        const int row = in.getInt32("row");
        // Rows are appended to whatever matrixRows already holds. The sort and unique below
        // restore ascending order with each row once, so 3, 1, 3 ends as 1, 3.
        matrixRows.push_back(row);
        log << row << " ";
    }
    std::sort(matrixRows.begin(), matrixRows.end());
    matrixRows.erase(std::unique(matrixRows.begin(), matrixRows.end()), matrixRows.end());
    log << '\n';

    // The id is taken as stored; the offset that serialize added is not undone here.
    id = in.getInt32("pattern id");
    signature = in.getInt32("signature");
    significance = in.getFloat("significance");
    length = in.getFloat("length");
    capacity = in.getInt32("capacity");
    flow = in.getFloat("flow");
    uniquePaths = in.getInt32("unique paths");
    hierarchyLevel = in.getInt32("hierarchy level");
    bundle.pValue = in.getDouble("bundle p-value");
    bundle.rightEnd = in.getInt32("bundle right end");
    bundle.leftEnd = in.getInt32("bundle left end");
    bundle.paths = in.getInt32("bundle paths");
    bundle.probLeft = in.getDouble("bundle P_L");
    bundle.probRight = in.getDouble("bundle P_R");
    bundle.sigLeft = in.getDouble("bundle S_L");
    bundle.sigRight = in.getDouble("bundle S_R");
    // A pattern read from the file is marked as not new.
    isNew = false;
    log << "ID: " << id << '\n';
    log << "SIGNATURE: " << signature << '\n';
    log << "SIGNIFICANCE: " << significance << '\n';
    log << "LENGTH: " << length << '\n';
    log << "CAPACITY: " << capacity << '\n';
    log << "FLOW: " << flow << '\n';
    log << "UNIQUE_PATHS: " << uniquePaths << '\n';
    log << "HIERARCHY_LEVEL: " << hierarchyLevel << '\n';
    logBundle(log, bundle);

    log << "EQU CLASSES REF ";
    slotRefs.clear();
    for (std::int32_t n = in.getCount("slot ref count", recordsize::kIntPair); n > 0; --n) {
        const long key = in.getInt32("slot key");
        const unsigned position = in.getUint32("slot position");
        // slotRefs come from the record as written rather than being rebuilt by
        // setPatternEquClassesRef.
        slotRefs.emplace_back(key, position);
        log << "(" << key << "," << position << ") " << '\n';
    }

    const std::int32_t count = in.getCount("class count", recordsize::kElement);
    log << "EQU CLASSES " << "SIZE = " << count << '\n';
    // The pattern takes its classes only once the whole record has been read.
    std::vector<EquivalenceClass*> found;
    for (std::int32_t i = 0; i < count; ++i) {
        const long classId = in.getInt32("class id");
        const auto at = classes.find(classId);
        // An id missing from the table is logged and skipped, so equClasses can end up with fewer
        // entries than the count.
        if (at != classes.end()) {
            found.push_back(at->second);
            log << "LOCATE POINTER: " << classId << '\n';
        } else {
            log << "CANNOT LOACTE " << classId << " IN EQU CLASSES TABLE" << '\n';
        }
    }
    // The classes found are appended, in record order, after any that the pattern already holds.
    equClasses.insert(equClasses.end(), found.begin(), found.end());
}

}  // namespace tessel
