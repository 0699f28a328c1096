// Small pattern stores for the tests, and a byte builder that spells out patterns-file layouts
// field by field.
#pragma once

#include "patterns/Patterns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace store_fixtures {

// Little-endian fields appended one by one, for fixtures written out by hand.
class Bytes {
public:
    Bytes& i32(std::int64_t v) {
        const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
        for (int i = 0; i < 4; ++i) s_.push_back(static_cast<char>(u >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<std::int32_t>(u));
    }
    Bytes& f64(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) s_.push_back(static_cast<char>(u >> (8 * i)));
        return *this;
    }
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

// Adds a pattern with one class per slot; each class holds the given members (count 1) and is
// entered in classes and, member by member, in memberIndex.
inline tessel::Pattern* addPattern(tessel::Patterns& store, long id, const std::vector<long>& sequence,
                                   const std::vector<std::pair<long, std::vector<long>>>& slotClasses = {}) {
    auto* p = new tessel::Pattern(id, id * 10 + 1, sequence);
    p->isNew = false;
    for (const auto& [classId, members] : slotClasses) {
        auto* c = new tessel::EquivalenceClass();
        c->id = classId;
        c->patternId = id;
        for (long m : members) {
            c->content.emplace(m, 1);
            store.memberIndex.emplace(m, classId);
        }
        p->equClasses.push_back(c);
        store.classes.emplace(classId, c);
    }
    store.byId.emplace(id, p);
    store.bySignature.emplace(p->signature, p);
    return p;
}

}  // namespace store_fixtures

#include <unistd.h>

namespace store_fixtures {

// Makes a directory the working directory for the life of the object (project files are named
// relative to it).
class InDirectory {
public:
    explicit InDirectory(const std::string& dir) {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer)) previous_ = buffer;
        if (::chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
    }
    ~InDirectory() {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) std::abort();
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::string previous_;
};

// Writes a store made by fill as path + "patterns.dat", unshifted.
template <class Fill>
void writeStore(Fill fill, const std::string& path = "") {
    tessel::Patterns store;
    fill(store);
    std::ostringstream log;
    store.serialize(0, 0, "", path, log);
}

// Reads path + "patterns.dat" into the store, keeping its console lines out of the test's output;
// returns the largest pattern id.
inline long readStore(tessel::Patterns& store, std::ostream& log, const std::string& path = "") {
    long elements = 0;
    testing::internal::CaptureStdout();
    const long largest = store.deserialize(path, elements, log);
    testing::internal::GetCapturedStdout();
    return largest;
}

}  // namespace store_fixtures
