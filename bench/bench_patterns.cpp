// Writes and reads back a pattern store of PATTERNS patterns, each with one slot whose class
// holds MEMBERS words, and times both directions with the file's size.
//
//   bench_patterns DIR [PATTERNS [MEMBERS]]      defaults: 100000 patterns, 8 members
//
// Prints "name value" lines.
#include "patterns/Patterns.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Patterns take the even ids above the lexicon, their classes the odd ones; sequences of 3 to 6
// words around one slot, classes of words and now and then an earlier pattern.
void fill(tessel::Patterns& store, long patterns, int members) {
    constexpr long kLexicon = 50000;
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long> word(1, kLexicon - 1);
    std::uniform_int_distribution<int> lengths(3, 6);
    for (long i = 0; i < patterns; ++i) {
        const long id = kLexicon + 2 * i;
        std::vector<long> sequence;
        const int length = lengths(random);
        for (int k = 0; k < length; ++k) sequence.push_back(k == 1 ? 0 : word(random));
        auto* p = new tessel::Pattern(id, static_cast<long>(random() >> 33), sequence);
        p->significance = 0.99f;
        p->length = static_cast<float>(length);
        p->capacity = 40;
        p->flow = 0.5f;
        p->uniquePaths = 20;
        p->bundle.pValue = 0.999;
        for (int row = 0; row < 12; ++row) p->matrixRows.push_back(row * 3);
        auto* c = new tessel::EquivalenceClass();
        c->id = id + 1;
        c->patternId = id;
        c->sequenceLoc = 1;
        for (int m = 0; m < members; ++m) {
            const long member = (m == 0 && i > 0) ? kLexicon + 2 * (i / 2) : word(random);
            c->content.emplace(member, 1);
            store.memberIndex.emplace(member, c->id);
        }
        c->uniquePathsByKey.emplace(1, 3);
        c->flowByKey.emplace(1, 0.5);
        p->equClasses.push_back(c);
        store.classes.emplace(c->id, c);
        store.byId.emplace(id, p);
        store.bySignature.emplace(p->signature, p);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_patterns DIR [PATTERNS [MEMBERS]]" << std::endl;
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const long patterns = argc > 2 ? std::stol(argv[2]) : 100000;
    const int members = argc > 3 ? std::stoi(argv[3]) : 8;

    tessel::Patterns store;
    fill(store, patterns, members);

    std::ofstream writeLog(dir + "bench.serialized.log");
    auto start = Clock::now();
    store.serialize(50000, 0, "bench", dir, writeLog);
    writeLog.flush();
    const double writeSeconds = secondsSince(start);

    struct stat st;
    ::stat((dir + "benchpatterns.dat").c_str(), &st);
    ::rename((dir + "benchpatterns.dat").c_str(), (dir + "patterns.dat").c_str());

    tessel::Patterns back;
    std::ofstream readLog(dir + "bench.deserialized.log");
    long elements = 0;
    start = Clock::now();
    std::streambuf* console = std::cout.rdbuf(nullptr);  // the reader's three count lines
    const long largest = back.deserialize(dir, elements, readLog);
    readLog.flush();
    std::cout.rdbuf(console);
    const double readSeconds = secondsSince(start);

    std::cout << "patterns " << back.byId.size() << "\n"
              << "classes " << back.classes.size() << "\n"
              << "members " << back.memberIndex.size() << "\n"
              << "largest_pattern_id " << largest << "\n"
              << "file_bytes " << st.st_size << "\n"
              << "write_seconds " << writeSeconds << "\n"
              << "read_seconds " << readSeconds << "\n";
    return back.byId.size() == store.byId.size() && back.classes.size() == store.classes.size() ? 0 : 1;
}
