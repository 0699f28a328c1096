// The pattern store saved whole for a checkpoint: every class (once, however many places name
// it), every pattern with all its fields, and the store's indexes in their exact orders.
#include "patterns/Patterns.h"

#include "util/StateStream.h"

#include <unordered_map>

namespace tessel {

namespace {

// Writes a class's fixed fields, its two key maps and its content pairs; getClass must read them
// in exactly this order and with the same types.
void putClass(StateWriter& out, const EquivalenceClass& c) {
    out.put(c.id);
    out.put(c.slotKey);
    out.put(c.patternId);
    out.put(c.patternSignature);
    out.put(c.sequenceLoc);
    out.put(c.totalOcc);
    out.put(c.totalOccInClass);
    out.put(c.validations);
    out.put(c.reserved);
    out.put(c.capacity);
    out.put(c.hierarchyLevel);
    out.put(c.meanLength);
    putUnorderedMap(out, c.uniquePathsByKey, [](StateWriter& w, int key, int value) {
        w.put(key);
        w.put(value);
    });
    putUnorderedMap(out, c.flowByKey, [](StateWriter& w, int key, double value) {
        w.put(key);
        w.put(value);
    });
    out.putCount(c.content.size());
    for (const auto& [member, count] : c.content) {
        out.put(member);
        out.put(count);
    }
}

std::unique_ptr<EquivalenceClass> getClass(StateReader& in) {
    auto c = std::make_unique<EquivalenceClass>();
    c->id = in.get<long>();
    c->slotKey = in.get<long>();
    c->patternId = in.get<long>();
    c->patternSignature = in.get<long>();
    c->sequenceLoc = in.get<int>();
    c->totalOcc = in.get<int>();
    c->totalOccInClass = in.get<int>();
    c->validations = in.get<int>();
    c->reserved = in.get<int>();
    c->capacity = in.get<int>();
    c->hierarchyLevel = in.get<int>();
    c->meanLength = in.get<float>();
    getUnorderedMap(in, c->uniquePathsByKey, 8, [](StateReader& r) {
        // The key is read in its own statement because argument evaluation order is unspecified,
        // and make_pair of two reads could swap key and value.
        const int key = r.get<int>();
        return std::make_pair(key, r.get<int>());
    });
    getUnorderedMap(in, c->flowByKey, 12, [](StateReader& r) {
        const int key = r.get<int>();
        return std::make_pair(key, r.get<double>());
    });
    // Each content entry is a long and an int, which is what the size passed to getCount adds up
    // to.
    const std::size_t n = in.getCount(sizeof(long) + sizeof(int));
    for (std::size_t i = 0; i < n; ++i) {
        const long member = in.get<long>();
        // The end hint suits entries arriving in the order putClass walked content.
        c->content.emplace_hint(c->content.end(), member, in.get<int>());
    }
    return c;
}

// Bundle fields go out in a fixed order that getBundle mirrors.
void putBundle(StateWriter& out, const Bundle& b) {
    out.put(b.pValue);
    out.put(b.rightEnd);
    out.put(b.leftEnd);
    out.put(b.paths);
    out.put(b.probLeft);
    out.put(b.probRight);
    out.put(b.sigLeft);
    out.put(b.sigRight);
    out.putVector(b.segment);
}

void getBundle(StateReader& in, Bundle& b) {
    b.pValue = in.get<double>();
    b.rightEnd = in.get<int>();
    b.leftEnd = in.get<int>();
    b.paths = in.get<int>();
    b.probLeft = in.get<double>();
    b.probRight = in.get<double>();
    b.sigLeft = in.get<double>();
    b.sigRight = in.get<double>();
    b.segment = in.getVector<long>();
}

// Written in place of a number for a null pointer, or for a pattern that byId does not hold; it is
// read back as null.
constexpr long kNone = -1;

}  // namespace

void Patterns::saveState(StateWriter& out) const {
    // Every class once, numbered in the order first met.
    std::unordered_map<const EquivalenceClass*, long> number;
    std::vector<const EquivalenceClass*> all;
    // emplace fails for a class that is already numbered, so a class named by several patterns or
    // indexes is entered and written only once.
    auto enter = [&](const EquivalenceClass* c) {
        if (c && number.emplace(c, static_cast<long>(all.size())).second) all.push_back(c);
    };
    // Numbering order: classes of patterns in byId order and list order, then unowned classes,
    // then values of classes. Pattern A listing X and Y, then B listing Y, gives X 0 and Y 1.
    for (const auto& entry : byId)
        for (const EquivalenceClass* c : entry.second->equClasses) enter(c);
    for (const auto& c : unownedClasses_) enter(c.get());
    for (const auto& entry : classes) enter(entry.second);
    // Every non-null class reached below was entered above, so at never misses.
    auto numberOf = [&](const EquivalenceClass* c) { return c ? number.at(c) : kNone; };

    out.putCount(all.size());
    for (const EquivalenceClass* c : all) putClass(out, *c);

    std::unordered_map<const Pattern*, long> place;
    out.putCount(byId.size());
    for (const auto& [key, p] : byId) {
        // Patterns are numbered by their place in byId; restoreState rebuilds byPlace in the same
        // order, so the numbers match.
        place.emplace(p, static_cast<long>(place.size()));
        // The byId key is saved in its own field rather than rebuilt from p->id.
        out.put(key);
        out.putVector(p->sequence);
        out.putVector(p->matrixRows);
        out.putVector(p->startEdgeIds);
        out.put(p->id);
        out.put(p->signature);
        out.put(p->significance);
        out.put(p->length);
        out.putCount(p->slotRefs.size());
        for (const auto& [slotKey, position] : p->slotRefs) {
            out.put(slotKey);
            out.put(position);
        }
        out.putCount(p->equClasses.size());
        // Classes are written as numbers, so restoreState can rejoin each pattern to the one
        // shared object.
        for (const EquivalenceClass* c : p->equClasses) out.put(numberOf(c));
        out.put(p->capacity);
        out.put(p->flow);
        out.put(p->window);
        out.put(p->uniquePaths);
        out.put(p->hierarchyLevel);
        putBundle(out, p->bundle);
        out.put(p->isNew);
    }
    // A pattern found in bySignature or ranked but not in byId gets kNone and comes back null.
    auto placeOf = [&](const Pattern* p) {
        const auto found = place.find(p);
        return found == place.end() ? kNone : found->second;
    };

    out.putCount(unownedClasses_.size());
    for (const auto& c : unownedClasses_) out.put(numberOf(c.get()));
    putUnorderedMap(out, classes, [&](StateWriter& w, long id, const EquivalenceClass* c) {
        w.put(id);
        w.put(numberOf(c));
    });
    out.putCount(memberIndex.size());
    // memberIndex is written in its multimap order, so equal members keep the order of their class
    // ids.
    for (const auto& [member, classId] : memberIndex) {
        out.put(member);
        out.put(classId);
    }
    putUnorderedMap(out, bySignature, [&](StateWriter& w, long signature, const Pattern* p) {
        w.put(signature);
        w.put(placeOf(p));
    });
    out.putCount(ranked.size());
    // ranked is written in iteration order; under GreaterAsFloat, equal scores keep their
    // insertion order, which restoreState rebuilds with end hints.
    for (const auto& [score, p] : ranked) {
        out.put(score);
        out.put(placeOf(p));
    }
}

void Patterns::restoreState(StateReader& in) {
    // Only byId, classes and unownedClasses_ are checked for emptiness.
    if (!byId.empty() || !classes.empty() || !unownedClasses_.empty()) in.fail("the pattern store is not empty");
    // Everything is read into owners first, so that damaged data leaves the store empty.
    std::vector<std::unique_ptr<EquivalenceClass>> owned;
    const std::size_t classCount = in.getCount(64);
    owned.reserve(classCount);
    // A class's index in owned is its saved number.
    for (std::size_t i = 0; i < classCount; ++i) owned.push_back(getClass(in));
    std::vector<EquivalenceClass*> byNumber;
    for (const auto& c : owned) byNumber.push_back(c.get());
    // Maps a saved number to a class, maps kNone to null, and fails on any other number outside
    // the list.
    auto classAt = [&](long n) -> EquivalenceClass* {
        if (n == kNone) return nullptr;
        if (n < 0 || n >= static_cast<long>(byNumber.size())) in.fail("a class number is out of range");
        return byNumber[static_cast<std::size_t>(n)];
    };

    std::vector<std::pair<long, std::unique_ptr<Pattern>>> read;
    const std::size_t patternCount = in.getCount(64);
    read.reserve(patternCount);
    for (std::size_t i = 0; i < patternCount; ++i) {
        const long key = in.get<long>();
        auto p = std::make_unique<Pattern>();
        p->sequence = in.getVector<long>();
        p->matrixRows = in.getVector<int>();
        p->startEdgeIds = in.getVector<long>();
        p->id = in.get<long>();
        p->signature = in.get<long>();
        p->significance = in.get<float>();
        p->length = in.get<float>();
        const std::size_t slots = in.getCount(sizeof(long) + sizeof(unsigned));
        for (std::size_t k = 0; k < slots; ++k) {
            const long slotKey = in.get<long>();
            p->slotRefs.emplace_back(slotKey, in.get<unsigned>());
        }
        const std::size_t classesOfPattern = in.getCount(sizeof(long));
        for (std::size_t k = 0; k < classesOfPattern; ++k) {
            const long n = in.get<long>();
            EquivalenceClass* c = classAt(n);
            // A pattern owns its classes: take each out of the list of owners.
            if (c) {
                // A null owner means an earlier pattern already took the class.
                if (!owned[static_cast<std::size_t>(n)]) in.fail("a class is owned twice");
                (void)owned[static_cast<std::size_t>(n)].release();
            }
            // Null entries are kept, so the list keeps its length and its positions.
            p->equClasses.push_back(c);
        }
        p->capacity = in.get<int>();
        p->flow = in.get<float>();
        p->window = in.get<std::pair<int, int>>();
        p->uniquePaths = in.get<int>();
        p->hierarchyLevel = in.get<int>();
        getBundle(in, p->bundle);
        p->isNew = in.get<bool>();
        read.emplace_back(key, std::move(p));
    }
    std::vector<Pattern*> byPlace;
    // byPlace follows the order in which patterns were read, which was byId's order at save time.
    for (auto& entry : read) byPlace.push_back(entry.second.get());
    auto patternAt = [&](long n) -> Pattern* {
        if (n == kNone) return nullptr;
        if (n < 0 || n >= static_cast<long>(byPlace.size())) in.fail("a pattern number is out of range");
        return byPlace[static_cast<std::size_t>(n)];
    };

    std::vector<long> unowned;
    const std::size_t unownedCount = in.getCount(sizeof(long));
    for (std::size_t i = 0; i < unownedCount; ++i) unowned.push_back(in.get<long>());
    std::unordered_map<long, EquivalenceClass*> classIndex;
    // The values of classes may point to classes owned by patterns or by the store; this map only
    // indexes them.
    getUnorderedMap(in, classIndex, 16, [&](StateReader& r) {
        const long id = r.get<long>();
        return std::make_pair(id, classAt(r.get<long>()));
    });
    std::vector<std::pair<long, long>> members;
    const std::size_t memberCount = in.getCount(2 * sizeof(long));
    for (std::size_t i = 0; i < memberCount; ++i) {
        // Read as two statements so that the member comes before its class id, whatever the
        // argument evaluation order.
        const long member = in.get<long>();
        members.emplace_back(member, in.get<long>());
    }
    std::unordered_map<long, Pattern*> signatures;
    getUnorderedMap(in, signatures, 16, [&](StateReader& r) {
        const long signature = r.get<long>();
        return std::make_pair(signature, patternAt(r.get<long>()));
    });
    std::vector<std::pair<double, Pattern*>> rankedEntries;
    const std::size_t rankedCount = in.getCount(sizeof(double) + sizeof(long));
    for (std::size_t i = 0; i < rankedCount; ++i) {
        const double score = in.get<double>();
        rankedEntries.emplace_back(score, patternAt(in.get<long>()));
    }

    // All read: the store takes it over.
    for (long n : unowned) {
        // A number must name a class still held in owned; a repeated number finds the owner
        // already moved out and fails.
        if (n < 0 || n >= static_cast<long>(owned.size()) || !owned[static_cast<std::size_t>(n)])
            in.fail("an unowned class is out of range or owned");
        unownedClasses_.push_back(std::move(owned[static_cast<std::size_t>(n)]));
    }
    // Classes that neither a pattern nor the store owned are kept alive by the store as well.
    for (auto& c : owned)
        if (c) unownedClasses_.push_back(std::move(c));
    // With the end hint, equal keys land after those already inserted, so byId keeps the saved
    // order of duplicate keys.
    for (auto& [key, p] : read) byId.emplace_hint(byId.end(), key, p.release());
    classes = std::move(classIndex);
    for (const auto& [member, classId] : members) memberIndex.emplace_hint(memberIndex.end(), member, classId);
    bySignature = std::move(signatures);
    // ranked is rebuilt the same way, so scores that are equal as floats keep their saved order.
    for (const auto& [score, p] : rankedEntries) ranked.emplace_hint(ranked.end(), score, p);
}

}  // namespace tessel
