/*
 * Builds the pattern store in memory and writes it out. addPattern and addSlotPattern create
 * records that byId holds, and each slot pattern's class is both hung on its pattern and entered
 * into classes. write then emits the classes, the patterns and the member pairs, each table after
 * a record holding its count.
 */
#include "PatternTables.h"

#include "patterns/RecordIO.h"

#include <ostream>

namespace cfg {

namespace {

void writeCount(std::ostream& data, std::size_t count) {
    tessel::RecordOutput record;
    record.putInt32(static_cast<long>(count));
    data << record.bytes();
}

}  // namespace

tessel::Pattern& PatternTables::addPattern(long id, const std::vector<long>& sequence) {
    auto pattern = std::make_unique<tessel::Pattern>(id, 0, sequence);
    pattern->signature = pattern->id;
    // byId is a multimap, so a repeated id adds a second pattern instead of replacing the first;
    // emplace returns the new entry.
    return *byId.emplace(id, std::move(pattern))->second;
}

PatternTables::SlotPattern PatternTables::addSlotPattern(long patternId, long classId) {
    tessel::Pattern& pattern = addPattern(patternId, {0});
    auto equClass = std::make_unique<tessel::EquivalenceClass>();
    equClass->id = classId;
    equClass->patternId = patternId;
    // push_back runs while the unique_ptr still holds the class, so if it throws the class is
    // freed and nothing dangles in classes.
    pattern.equClasses.push_back(equClass.get());
    tessel::EquivalenceClass* owned = equClass.release();
    classes.emplace(classId, owned);
    return {&pattern, owned};
}

void PatternTables::write(std::ostream& data, std::ostream& log) const {
    writeCount(data, classes.size());
    for (const auto& entry : classes) entry.second->serialize(0, 0, data, log);
    writeCount(data, byId.size());
    for (const auto& entry : byId) entry.second->serialize(0, 0, data, log);
    writeCount(data, memberIndex.size());
    tessel::RecordOutput members;
    // memberIndex is ordered by member, so the pairs come out by ascending member, with a member's
    // class ids in the order they were entered.
    for (const auto& entry : memberIndex) {
        members.putInt32(entry.first);
        members.putInt32(entry.second);
    }
    data << members.bytes();
}

}  // namespace cfg
