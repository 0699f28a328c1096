// The binary patterns file: its exact layout and log, round trips, moved ids and damaged files.
#include "StoreFixtures.h"
#include "TempDir.h"

#include "patterns/Patterns.h"
#include "util/FatalError.h"
#include "util/HashString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace store_fixtures;
using testing_support::TempDir;
using tessel::EquivalenceClass;
using tessel::Pattern;
using tessel::Patterns;

namespace {

// One class and one pattern with every field set, and one member entry; single entries keep
// the file free of hash-map order.
void fillSmallStore(Patterns& store) {
    // addPattern gives pattern 10 the sequence {8, 0, 9} and one class 20 with no members;
    // equClasses[0] is that class, so every field set below lands in the single class the file
    // will hold.
    Pattern* p = addPattern(store, 10, {8, 0, 9}, {{20, {}}});
    EquivalenceClass* c = p->equClasses[0];
    c->patternSignature = 7;
    c->sequenceLoc = 1;
    c->totalOcc = 3;
    c->totalOccInClass = 2;
    c->validations = 4;
    c->reserved = 5;
    c->capacity = 6;
    c->hierarchyLevel = 2;
    c->meanLength = 1.5f;
    c->uniquePathsByKey.emplace(3, 4);
    c->flowByKey.emplace(2, 0.25);
    c->content.emplace(10, 1);  // a pattern as member
    store.memberIndex.emplace(10, 20);
    // The signature index is emptied and refilled so that its only entry is the signature 99 set
    // on the next line.
    store.bySignature.clear();
    p->signature = 99;
    store.bySignature.emplace(99, p);
    p->matrixRows = {1, 2};
    p->startEdgeIds = {5000};
    p->window = {1, 3};
    p->significance = 0.5f;
    p->length = 2.5f;
    p->capacity = 3;
    p->flow = 0.75f;
    p->uniquePaths = 4;
    p->hierarchyLevel = 2;
    // The segment {8, 0} is never written: the log prints only the eight numbers before it, and a
    // read-back bundle has an empty segment.
    p->bundle = {0.125, 3, 1, 6, 0.5, 0.25, 1.5, 2.5, {8, 0}};
}

// Key of the one slot in {8, 0, 9}: element 8 gives ",8" plus the character 8 % 255 = 8, then the
// slot element gives ",0:" plus the position character 1.
const long kSlotKey = static_cast<std::int32_t>(tessel::hashString(",8\x08,0:\x01"));

// The small store saved with threshold 9 and offset 100, written out field by field.
std::string smallStoreShifted() {
    Bytes b;
    b.i32(1);                                                  // class count
    b.i32(120).i32(110).i32(7).i32(1).i32(3).i32(2).i32(4).i32(5);  // ids, signature, loc, occ, validations, further int
    b.f32(1.5f).i32(6).i32(2);                                 // mean length, capacity, level
    // The class starts at byte 0, so this run of 1, 3, 4 begins at byte 48. The flows begin at
    // byte 60, and the content count sits at byte 76.
    b.i32(1).i32(3).i32(4);                                    // unique paths
    b.i32(1).i32(2).f64(0.25);                                 // flows
    b.i32(1).i32(110).i32(1);                                  // content: pattern 10 moved
    b.i32(1);                                                  // pattern count
    // Each of the two lists, sequence and rows, is a count, then the value 4, then the values
    // themselves.
    b.i32(3).i32(4).i32(8).i32(0).i32(109);                    // 8 < 9 stays, 9 moves
    b.i32(2).i32(4).i32(1).i32(2);                             // rows ascending
    b.i32(110).i32(99).f32(0.5f).f32(2.5f).i32(3).f32(0.75f).i32(4).i32(2);
    b.f64(0.125).i32(3).i32(1).i32(6).f64(0.5).f64(0.25).f64(1.5).f64(2.5);
    // The slot key is a hash and not an id, so the shift leaves it alone. The window and start
    // edge ids have no place in the layout.
    b.i32(1).i32(kSlotKey).i32(1);                             // slot refs, unshifted
    b.i32(1).i32(120);                                         // class ids
    // Member entries map a member to its class, and both sides shift: 10 to 20 becomes 110 to 120.
    b.i32(1).i32(110).i32(120);                                // member entry
    return b.str();
}

std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& file, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // deserialize opens the file.
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

TEST(PatternsFile, WritesTheExactLayoutAndLogWithMovedIds) {
    TempDir dir;
    InDirectory in(dir.path());
    Patterns store;
    fillSmallStore(store);
    std::ostringstream log;
    // The file name is the directory argument, then the project name, then "patterns.dat". The log
    // prints the class content as it sits in memory, (10,1), while the sequence already prints
    // shifted.
    store.serialize(9, 100, "out", "", log);
    EXPECT_EQ(readBytes("outpatterns.dat"), smallStoreShifted());
    EXPECT_EQ(log.str(),
              "DUMPING 1 EQU CALSSES\n"
              "EQU CLASSES ID: 120\nPATTERN ID: 110\nEQU CLASSES UNIQUE_PATHS: (3,4) \n"
              "EQU CLASSES FLOW: (2,0.25) \nEQU CLASSES CONTENT: (10,1) \nEND\n"
              "DUMPING 1 PATTERNS\n"
              "SEQUENCE: 8 0 109 \nINDEX: 1 2 \nID 110\nSIGNATURE 99\nSIGNIFICANCE 0.5\nLENGTH 2.5\n"
              "BUNDLE: 0.125 3 1 6 0.5 0.25 1.5 2.5\nEQU CLASSES REF(" +
                  std::to_string(kSlotKey) + ",1) \nEQU CLASSES 120 ");
}

TEST(PatternsFile, ReadsAShiftedFileWithItsLog) {
    TempDir dir;
    InDirectory in(dir.path());
    writeBytes("patterns.dat", smallStoreShifted());
    Patterns store;
    std::ostringstream log;
    long elements = -1;
    // deserialize writes its summary to standard output, so it is captured and checked here.
    testing::internal::CaptureStdout();
    const long largest = store.deserialize("", elements, log);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Deserialize:\nNumber of classes: 1\nNumber of patterns: 1\n");
    EXPECT_EQ(largest, 110);
    // elements starts at -1 but ends at 4, so deserialize assigns it rather than adding to it. The
    // 4 is one class member plus three sequence elements.
    EXPECT_EQ(elements, 1 + 3);
    ASSERT_EQ(store.byId.size(), 1u);
    const Pattern* p = store.byId.begin()->second;
    EXPECT_EQ(p->sequence, (std::vector<long>{8, 0, 109}));
    EXPECT_FALSE(p->isNew);
    ASSERT_EQ(p->equClasses.size(), 1u);
    EXPECT_EQ(p->equClasses[0], store.classes.at(120));
    // The class's member and the member entry still name the pattern, which now is 110.
    EXPECT_EQ(p->equClasses[0]->content, (std::map<long, int>{{110, 1}}));
    EXPECT_EQ(store.memberIndex.count(110), 1u);
    EXPECT_EQ(store.memberIndex.find(110)->second, 120);
    EXPECT_EQ(store.bySignature.at(99), p);
    // "INDEX: SIZE = 21 2" is the row count 2 printed with no separator before the rows 1 and 2.
    EXPECT_EQ(log.str(),
              "ID 120\nPATTERN ID 110\nPATTERN SIGNATURE 7\nSEQUENCE LOC 1\nTOTAL OCC 3\nTOTAL OCC IN CLASS 2\n"
              "MEAN LENGTH 1.5\nCAPACITY 6\nHIERARCHY LEVEL 2\nEQU CLASSES UNIQUE PATHS: (3,4) \n"
              "EQU CLASSES FLOW: (2,0.25) \nEQU CLASSES CONTENT: (110,1) \n"
              "\n\nSEQUENCE: 8 0 109 \nINDEX: SIZE = 21 2 \nID: 110\nSIGNATURE: 99\nSIGNIFICANCE: 0.5\nLENGTH: 2.5\n"
              "CAPACITY: 3\nFLOW: 0.75\nUNIQUE_PATHS: 4\nHIERARCHY_LEVEL: 2\n"
              "BUNDLE: 0.125 3 1 6 0.5 0.25 1.5 2.5\nEQU CLASSES REF (" +
                  std::to_string(kSlotKey) + ",1) \nEQU CLASSES SIZE = 1\nLOCATE POINTER: 120\n");
}

TEST(PatternsFile, RoundTripsAStoreUnshifted) {
    TempDir dir;
    InDirectory in(dir.path());
    Patterns store;
    fillSmallStore(store);
    addPattern(store, 30, {10, 0, 4, 0, 6}, {{31, {4, 5, 10}}, {32, {31, 7}}});
    addPattern(store, 30, {7});  // a repeated id stays
    addPattern(store, 40, {});
    std::ostringstream writeLog, readLog;
    // Threshold 0 with offset 0 moves every id by nothing, so ids must come back unchanged.
    store.serialize(0, 0, "", "", writeLog);

    Patterns back;
    long elements = 0;
    testing::internal::CaptureStdout();
    back.deserialize("", elements, readLog);
    testing::internal::GetCapturedStdout();

    // Class members plus sequence lengths: class 20 has 1 and class 31 has 3. Pattern 10 has 3
    // elements, and class 32 has 2. The patterns 30 hold 5 and 1 elements, and pattern 40 holds
    // none.
    EXPECT_EQ(elements, 1 + 3 + 3 + 2 + 5 + 1 + 0);
    ASSERT_EQ(back.byId.size(), store.byId.size());
    // The walk in step needs both stores to list patterns in the same order, including the two
    // that share id 30.
    for (auto a = store.byId.begin(), b = back.byId.begin(); a != store.byId.end(); ++a, ++b) {
        const Pattern& x = *a->second;
        const Pattern& y = *b->second;
        EXPECT_EQ(y.id, x.id);
        EXPECT_EQ(y.sequence, x.sequence);
        EXPECT_EQ(y.matrixRows, x.matrixRows);
        EXPECT_EQ(y.signature, x.signature);
        EXPECT_EQ(y.significance, x.significance);
        EXPECT_EQ(y.length, x.length);
        EXPECT_EQ(y.capacity, x.capacity);
        EXPECT_EQ(y.flow, x.flow);
        EXPECT_EQ(y.uniquePaths, x.uniquePaths);
        EXPECT_EQ(y.hierarchyLevel, x.hierarchyLevel);
        EXPECT_EQ(y.slotRefs, x.slotRefs);
        EXPECT_EQ(y.bundle.pValue, x.bundle.pValue);
        EXPECT_EQ(y.bundle.sigRight, x.bundle.sigRight);
        // Segment, start edges, window and matrix are not in the file, so they come back empty or
        // null. Every read pattern counts as not new.
        EXPECT_TRUE(y.bundle.segment.empty());
        EXPECT_TRUE(y.startEdgeIds.empty());
        EXPECT_EQ(y.window, (std::pair<int, int>{0, 0}));
        EXPECT_EQ(y.generalizedMatrix, nullptr);
        EXPECT_FALSE(y.isNew);
        ASSERT_EQ(y.equClasses.size(), x.equClasses.size());
        for (std::size_t i = 0; i < x.equClasses.size(); ++i) {
            const EquivalenceClass& c = *x.equClasses[i];
            const EquivalenceClass& d = *y.equClasses[i];
            EXPECT_EQ(d.id, c.id);
            EXPECT_EQ(d.patternId, c.patternId);
            EXPECT_EQ(d.validations, c.validations);
            EXPECT_EQ(d.reserved, c.reserved);
            EXPECT_EQ(d.meanLength, c.meanLength);
            EXPECT_EQ(d.content, c.content);
            EXPECT_EQ(d.uniquePathsByKey, c.uniquePathsByKey);
            EXPECT_EQ(d.flowByKey, c.flowByKey);
            EXPECT_EQ(back.classes.at(c.id), &d);
        }
    }
    // The member index is compared as a multiset, because its iteration order may differ between
    // the two stores.
    auto pairs = [](const Patterns& s) {
        std::multiset<std::pair<long, long>> m(s.memberIndex.begin(), s.memberIndex.end());
        return m;
    };
    EXPECT_EQ(pairs(back), pairs(store));
}

TEST(PatternsFile, MovesOnlyPatternAndClassIds) {
    TempDir dir;
    InDirectory in(dir.path());
    Patterns store;
    // Threshold 50: words below it, pattern 60 with class 61, pattern 70 naming pattern 60.
    addPattern(store, 60, {49, 0, 50}, {{61, {3, 60}}});
    addPattern(store, 70, {60, 0}, {{71, {61}}});
    // A class of the trails themselves: no pattern owns it, and its owner 0 stays 0.
    auto trails = std::make_unique<tessel::EquivalenceClass>();
    trails->id = 80;
    trails->content = {{49, 1}, {60, 2}};
    ASSERT_NE(store.adoptClass(std::move(trails)), nullptr);
    std::ostringstream log;
    // Threshold 50 with offset 7 moves 60 to 67, 61 to 68, 70 to 77, 71 to 78 and 80 to 87.
    // Element 50 becomes 57, while 49 and 3 stay.
    store.serialize(50, 7, "", "", log);
    Patterns back;
    readStore(back, log);

    ASSERT_EQ(back.byId.size(), 2u);
    EXPECT_EQ(back.byId.begin()->first, 67);
    EXPECT_EQ(back.byId.begin()->second->sequence, (std::vector<long>{49, 0, 57}));
    EXPECT_EQ(back.byId.rbegin()->second->sequence, (std::vector<long>{67, 0}));
    EXPECT_EQ(back.classes.at(68)->patternId, 67);
    EXPECT_EQ(back.classes.at(68)->content, (std::map<long, int>{{3, 1}, {67, 1}}));
    EXPECT_EQ(back.classes.at(78)->content, (std::map<long, int>{{68, 1}}));
    // The owner 0 lies below the threshold, so it is not moved; the member 60 of this class is
    // moved to 67.
    EXPECT_EQ(back.classes.at(87)->patternId, 0);
    EXPECT_EQ(back.classes.at(87)->content, (std::map<long, int>{{49, 1}, {67, 2}}));
    std::multiset<std::pair<long, long>> members(back.memberIndex.begin(), back.memberIndex.end());
    // The trails class adds no member entries: only the members of classes 68 and 78 are listed.
    EXPECT_EQ(members, (std::multiset<std::pair<long, long>>{{3, 68}, {67, 68}, {68, 78}}));
}

TEST(PatternsFile, NamesAndEmptyStore) {
    TempDir dir;
    InDirectory in(dir.path());
    Patterns empty;
    std::ostringstream log;
    empty.serialize(0, 0, "out", "", log);
    // An empty store is three zero counts, for classes, patterns and member entries, each four
    // bytes wide.
    EXPECT_EQ(readBytes("outpatterns.dat"), std::string(12, '\0'));
    // The directory argument is a plain prefix, so the directory is made before writing into it.
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    empty.serialize(0, 0, "out", "sub/", log);
    EXPECT_EQ(readBytes("sub/outpatterns.dat"), std::string(12, '\0'));
    EXPECT_EQ(log.str(), "DUMPING 0 EQU CALSSES\nDUMPING 0 PATTERNS\nDUMPING 0 EQU CALSSES\nDUMPING 0 PATTERNS\n");

    // Reading takes the path without the project name.
    writeBytes("sub/patterns.dat", smallStoreShifted());
    Patterns back;
    // The returned value is the largest id in the file, pattern 110.
    EXPECT_EQ(readStore(back, log, "sub/"), 110);
}

TEST(PatternsFile, SkipsClassIdsThatNoClassCarries) {
    TempDir dir;
    InDirectory in(dir.path());
    Bytes b;
    // No classes and one pattern; the next line is its sequence {0}, then its row list with no
    // rows.
    b.i32(0).i32(1);
    b.i32(1).i32(4).i32(0).i32(0).i32(4);  // sequence {0}, no rows
    b.i32(5).i32(5).f32(0).f32(0).i32(0).f32(0).i32(0).i32(1);
    b.f64(0).i32(0).i32(0).i32(0).f64(0).f64(0).f64(0).f64(0);
    // The pattern names class 77, which is absent from the file. The read logs it and leaves the
    // pattern with no classes instead of failing.
    b.i32(0).i32(1).i32(77);  // no slot refs; class 77 is not in the file
    b.i32(0);
    writeBytes("patterns.dat", b.str());
    Patterns store;
    std::ostringstream log;
    readStore(store, log);
    ASSERT_EQ(store.byId.size(), 1u);
    EXPECT_TRUE(store.byId.begin()->second->equClasses.empty());
    EXPECT_NE(log.str().find("EQU CLASSES SIZE = 1\nCANNOT LOACTE 77 IN EQU CLASSES TABLE\n"), std::string::npos);
}

TEST(PatternsFile, RejectsDamagedFilesAndLeavesTheStoreAlone) {
    TempDir dir;
    InDirectory in(dir.path());
    const std::string good = smallStoreShifted();
    struct Case {
        std::string name;
        std::string bytes;
        std::string problem;
    };
    std::vector<Case> cases;
    // Every cut of a good file is found, wherever it falls.
    for (std::size_t n = 0; n < good.size(); ++n)
        cases.push_back({"cut at " + std::to_string(n), good.substr(0, n), ""});
    cases.push_back({"negative class count", Bytes().i32(-1).i32(0).i32(0).str(), "class count -1 is negative"});
    // The count is compared with the bytes left in the file, so a huge count fails before anything
    // is read for it.
    cases.push_back({"class count past the end", Bytes().i32(1000000).i32(0).i32(0).str(),
                     "class count 1000000 runs past the end of the file"});
    std::string negativeContent = good;
    // Byte 76 holds the class content count, as traced in smallStoreShifted.
    negativeContent.replace(76, 4, Bytes().i32(-3).str());  // the content count of the class
    cases.push_back({"negative content count", negativeContent, "content count -3 is negative"});
    cases.push_back({"trailing bytes", good + "xyz", "3 bytes follow the member index"});
    {
        // Two patterns that both list class 120.
        Bytes pattern;
        // This pattern has an empty sequence and no rows, id 5, signature 5 and level 1.
        pattern.i32(0).i32(4).i32(0).i32(4);
        pattern.i32(5).i32(5).f32(0).f32(0).i32(0).f32(0).i32(0).i32(1);
        pattern.f64(0).i32(0).i32(0).i32(0).f64(0).f64(0).f64(0).f64(0);
        pattern.i32(0).i32(1).i32(120);
        // The search starts at 80 to skip the identical 1, 3, 4 of the unique paths at byte 48. It
        // finds the pattern count at byte 88.
        const std::size_t patternsAt = good.find(Bytes().i32(1).i32(3).i32(4).str(), 80);
        std::string twice = good.substr(0, patternsAt) + Bytes().i32(2).str() + good.substr(patternsAt + 4);
        // The member section is the last 12 bytes: a count, a member and a class. The second
        // pattern goes just before it.
        const std::size_t membersAt = twice.size() - 12;
        twice.insert(membersAt, pattern.str());
        cases.push_back({"class listed twice", twice, "class 120 is listed by more than one pattern"});
    }
    for (const Case& c : cases) {
        writeBytes("patterns.dat", c.bytes);
        Patterns store;
        std::ostringstream log;
        long elements = 0;
        testing::internal::CaptureStdout();
        try {
            store.deserialize("", elements, log);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const tessel::FatalError& e) {
            const std::string message = e.what();
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with the file prefix.
            EXPECT_EQ(message.rfind("Error: patterns.dat: ", 0), 0u) << c.name << ": " << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << c.name << ": " << message;
        }
        testing::internal::GetCapturedStdout();
        // A rejected file must leave all three tables empty, with nothing half-loaded.
        EXPECT_TRUE(store.byId.empty() && store.classes.empty() && store.memberIndex.empty()) << c.name;
    }
}
