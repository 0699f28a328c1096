/*
 * Saves the pattern store to the binary patterns file, loads it back, and frees what the store
 * owns. The file holds three sections, each led by an int32 count: classes, patterns, then the
 * member index, and they are read back in that order. Loading keeps everything in local owners
 * until the whole file has been checked, and only then hands patterns, classes and the member
 * index to the store. Patterns own the classes they list, and the leftover classes go to
 * unownedClasses_.
 */
#include "patterns/Patterns.h"

#include "patterns/RecordIO.h"
#include "patterns/RecordSizes.h"
#include "util/FatalError.h"
#include "util/ReportFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <unordered_set>

namespace tessel {

namespace {

void writeCount(std::ostream& data, long count) {
    RecordOutput out;
    out.putInt32(count);
    data.write(out.bytes().data(), static_cast<std::streamsize>(out.bytes().size()));
}

[[noreturn]] void failWrite(const std::string& file) {
    throw FatalError("Error: cannot write " + file + ": " + std::strerror(errno));
}

}  // namespace

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it and warns about
// a delete it takes to be off the heap block's start.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
Patterns::~Patterns() {
    // Only byId is walked for patterns, not ranked or bySignature, so a pattern is deleted here
    // only when byId holds it.
    for (auto& entry : byId) delete entry.second;
    for (TNT::Matrix<long>* m : generalizedMatrices) delete m;
    for (TNT::Matrix<long>* m : fullMatrices) delete m;
    for (std::vector<long>* v : edgeIdVectors) delete v;
}
#pragma GCC diagnostic pop

void Patterns::serialize(long threshold, int offset, const std::string& name, const std::string& path,
                         std::ostream& log) const {
    const std::string file = path + name + "patterns.dat";
    ReportFile target(file);
    if (!target.open(std::ios::binary)) failWrite(file);
    std::ostream& data = target.out;

    long classCount = 0;
    // Null entries of classes are skipped both in this count and in the loop below, so the count
    // written always matches the records that follow.
    for (const auto& entry : classes) classCount += entry.second != nullptr;
    log << "DUMPING " << classCount << " EQU CALSSES" << '\n';
    writeCount(data, classCount);
    for (const auto& entry : classes)
        if (entry.second) entry.second->serialize(threshold, offset, data, log);

    log << "DUMPING " << byId.size() << " PATTERNS" << '\n';
    writeCount(data, static_cast<long>(byId.size()));
    for (const auto& entry : byId) entry.second->serialize(threshold, offset, data, log);

    RecordOutput members;
    members.putInt32(static_cast<long>(memberIndex.size()));
    for (const auto& [member, classId] : memberIndex) {
        // Members go through shiftedId, but class ids always move by offset. With threshold 1000
        // and offset 500, member 1200 becomes 1700, member 300 stays, and class id 5 becomes 505.
        members.putInt32(shiftedId(member, threshold, offset));
        members.putInt32(classId + offset);
    }
    data.write(members.bytes().data(), static_cast<std::streamsize>(members.bytes().size()));
    log.flush();
    // A false commit throws just like a failed open.
    if (!target.commit()) failWrite(file);
}

EquivalenceClass* Patterns::adoptClass(std::unique_ptr<EquivalenceClass> c) {
    // A null class, or one whose id is already in classes, is refused; the unique_ptr then goes
    // out of scope and frees it.
    if (!c || classes.count(c->id)) return nullptr;
    EquivalenceClass* kept = c.get();
    classes.emplace(kept->id, kept);
    unownedClasses_.push_back(std::move(c));
    return kept;
}

long Patterns::deserialize(const std::string& path, long& elements, std::ostream& log) {
    long maxClassId = 0;
    return deserializeFile(path + "patterns.dat", elements, maxClassId, log);
}

long Patterns::deserializeFile(const std::string& file, long& elements, long& maxClassId, std::ostream& log) {
    std::cout << "Deserialize:" << std::endl;
    RecordInput in = RecordInput::fromFile(file);
    elements = 0;
    maxClassId = 0;

    // Everything is read into owners of its own first, so that a file that turns out to be broken
    // leaves the store as it was and frees what was read of it.
    const std::int32_t classCount = in.getCount("class count", recordsize::kClassRecord);
    std::cout << "Number of classes: " << classCount << std::endl;
    std::vector<std::unique_ptr<EquivalenceClass>> readClasses;
    std::unordered_map<long, EquivalenceClass*> byClassId;
    std::unordered_map<const EquivalenceClass*, std::size_t> placeOf;
    readClasses.reserve(static_cast<std::size_t>(classCount));
    for (std::int32_t i = 0; i < classCount; ++i) {
        in.setContext("class " + std::to_string(i + 1) + " of " + std::to_string(classCount));
        auto c = std::make_unique<EquivalenceClass>();
        c->deserialize(in, log);
        // On a duplicate id, emplace keeps the first class; the later one stays in readClasses and
        // ends up in unownedClasses_.
        byClassId.emplace(c->id, c.get());
        maxClassId = std::max(maxClassId, c->id);
        elements += static_cast<long>(c->content.size());
        // placeOf remembers each class's slot in readClasses, so that a pattern can later release
        // the matching owner.
        placeOf.emplace(c.get(), readClasses.size());
        readClasses.push_back(std::move(c));
    }

    in.setContext("");
    const std::int32_t patternCount = in.getCount("pattern count", recordsize::kPatternRecord);
    std::cout << "Number of patterns: " << patternCount << std::endl;
    std::vector<std::unique_ptr<Pattern>> readPatterns;
    std::unordered_set<const EquivalenceClass*> taken;
    long maxPatternId = 0;
    readPatterns.reserve(static_cast<std::size_t>(patternCount));
    for (std::int32_t i = 0; i < patternCount; ++i) {
        in.setContext("pattern " + std::to_string(i + 1) + " of " + std::to_string(patternCount));
        auto p = std::make_unique<Pattern>();
        p->deserialize(in, byClassId, log);
        // A class belongs to one pattern; a second claim would free it twice. The pattern becomes
        // the owner of its classes only once none of them is claimed twice.
        for (const EquivalenceClass* c : p->equClasses) {
            if (taken.insert(c).second) continue;
            const long classId = c->id;
            // The id is read first. Clearing equClasses stops p, which is destroyed while fail's
            // exception unwinds, from deleting classes that readClasses still owns.
            p->equClasses.clear();
            in.fail("class " + std::to_string(classId) + " is listed by more than one pattern");
        }
        // Ownership passes to p: each owner is released without deleting, so every taken class has
        // exactly one owner.
        for (const EquivalenceClass* c : p->equClasses) (void)readClasses[placeOf.at(c)].release();
        elements += static_cast<long>(p->sequence.size());
        maxPatternId = std::max(maxPatternId, p->id);
        readPatterns.push_back(std::move(p));
    }
    in.setContext("member index");
    const std::int32_t memberCount = in.getCount("member count", recordsize::kMemberEntry);
    std::vector<std::pair<long, long>> members;
    members.reserve(static_cast<std::size_t>(memberCount));
    for (std::int32_t i = 0; i < memberCount; ++i) {
        // The member id is read in its own statement because argument evaluation order is
        // unspecified, and two reads in one call could swap the pair.
        const long member = in.getInt32("member id");
        members.emplace_back(member, in.getInt32("member class id"));
    }
    if (in.remaining() > 0)
        in.fail(std::to_string(in.remaining()) + " bytes follow the member index; this is not a patterns file");

    // No read error can be thrown past this point. Owners released to patterns are null and
    // skipped; the rest go to unownedClasses_.
    for (auto& c : readClasses) {
        if (!c) continue;
        unownedClasses_.push_back(std::move(c));
    }
    // classes and bySignature keep any entry already present under the same key, while byId, a
    // multimap, takes every pattern. ranked is not filled here.
    for (const auto& [id, c] : byClassId) classes.emplace(id, c);
    for (auto& p : readPatterns) {
        Pattern* pattern = p.release();
        byId.emplace(pattern->id, pattern);
        bySignature.emplace(pattern->signature, pattern);
    }
    // Unlike the other indexes, the member index replaces what the store held.
    memberIndex.clear();
    for (const auto& [member, classId] : members) memberIndex.emplace(member, classId);
    return maxPatternId;
}

}  // namespace tessel
