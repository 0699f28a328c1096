/*
 * Loads and saves a project. The constructor creates the graph store and reads the graph and
 * lexicon, then reads the patterns file if there is one. It then sets the graph's id counter to
 * the highest id already in use. serialize writes the pattern store, and the graph as well when
 * asked, each with a text log. The lookups go to the pattern store's id tables. Class content is
 * expanded by a depth-first walk that enters each nested class once, and the search cache is made
 * on first use and kept.
 */
#include "patterns/PatternAcquisition.h"

#include "engine/Profiles.h"
#include "engine/SearchCache.h"
#include "util/FatalError.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace {

const char* const kLogFailed = "error: log deserialized failed";

// A missing patterns file is a project without patterns (a corpus project has none yet).
bool patternsFileMissing(const std::string& file) {
    struct stat st;
    // Only ENOENT counts as missing. Any other stat failure returns false, so reading the file is
    // still attempted.
    return ::stat(file.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

PatternAcquisition::PatternAcquisition(const std::string& indexFileName, std::string pathPrefix,
                                       const std::string& name)
    : indexFile(indexFileName), path(std::move(pathPrefix)), projectName(name) {
    // Should loading fail, the graph store is freed as the exception leaves.
    std::unique_ptr<RepDataStruct> store = std::make_unique<RepDataStruct>(path, projectName);
    // graph is set before deserialize, which reads through it. The store is released only after
    // deserialize returns, which leaves the destructor's delete graph as its sole owner.
    graph = store.get();
    deserialize(indexFileName);
    (void)store.release();
}

PatternAcquisition::~PatternAcquisition() {
    clean();
    std::cout << "Kill graph" << std::endl;
    // graph is deleted after clean, which touches only segmentKeys.
    delete graph;
}

void PatternAcquisition::deserialize(const std::string& indexFileName) {
    std::ofstream log(path + projectName + ".deserialized.log", std::ios::out | std::ios::trunc);
    // The log is opened before anything is read, so a log that cannot be written stops the load
    // before the graph is touched.
    if (!log.good()) throw tessel::FatalError(kLogFailed);

    graph->deserialize(indexFileName);

    const std::string file = path + "patterns.dat";
    long elements = 0;
    long maxPatternId = 0;
    long maxClassId = 0;
    if (patternsFileMissing(file)) {
        std::cout << "No patterns file " << file << ": the project has no patterns yet" << std::endl;
    } else {
        maxPatternId = patterns.deserializeFile(file, elements, maxClassId, log);
    }
    // New ids are taken as ++uniqueId: start above every id in use, the words and vertices of
    // the graph and the classes included, not only above the patterns.
    long next = maxPatternId + 1;
    // Example: patterns up to 120, classes up to 130, 50 lexicon entries and vertices up to 90
    // give max(121, 130, 49, 90) = 130, so the first new id is 131.
    next = std::max(next, maxClassId);
    // With N lexicon entries this gives N - 1; an empty lexicon gives -1, which never wins over
    // the pattern term.
    next = std::max(next, static_cast<long>(graph->index_size()) - 1);
    next = std::max(next, graph->highestLoadedVertexId());
    // The counter is an int: after an id of the largest int no id is free, which the engine
    // reports, rather than wrapping round to negative ids.
    next = std::min(next, static_cast<long>(std::numeric_limits<int>::max()));
    graph->setUniqueId(static_cast<int>(next));
    // Stays 0 when there is no patterns file.
    totalElements = elements;
    log.close();
}

void PatternAcquisition::serialize(int threshold, int offset, const std::string& name, bool withGraph) {
    std::ofstream log(path + projectName + ".serialized.log", std::ios::out | std::ios::trunc);
    if (!log.good()) throw tessel::FatalError(kLogFailed);
    log << "Offset: " << offset << '\n';
    log << "Patterns start at ID:" << threshold << '\n';
    log << "Serialization report: " << mytime() << '\n';
    if (withGraph) {
        log << "Serialize graph" << '\n';
        graph->serialize(name);
    }
    log << "Serialize patterns" << '\n';
    patterns.serialize(threshold, offset, name, path, log);
    log.close();
}

tessel::SearchCache& PatternAcquisition::search() const {
    // Built over the graph on the first call and reused after that. The pointer is mutable, so
    // const callers can create it too.
    if (!searchCache_) searchCache_ = std::make_unique<tessel::SearchCache>(*graph);
    return *searchCache_;
}

std::string PatternAcquisition::mytime() const {
    const std::time_t now = std::time(nullptr);
    // The text keeps the trailing newline that ctime puts on it.
    return std::ctime(&now);
}

void PatternAcquisition::clean() {
    for (auto it = segmentKeys.begin(); it != segmentKeys.end();) {
        // Each entry's edge-id set is released before the entry goes. erase returns the next
        // iterator, so the loop never touches an erased node.
        it->second.edgeIdSet.reset();
        it = segmentKeys.erase(it);
    }
}

PatternAcquisition::Pattern* PatternAcquisition::getPattern(int id) const {
    const auto found = patterns.byId.find(id);
    // Returns null for an unknown id; classes are not searched.
    return found == patterns.byId.end() ? nullptr : found->second;
}

PatternAcquisition::EquivalenceClass* PatternAcquisition::getEquClass(long id) const {
    const auto found = patterns.classes.find(id);
    return found == patterns.classes.end() ? nullptr : found->second;
}

int PatternAcquisition::getHierarchyLevel(int id) const {
    // A pattern is tried before a class, so an id present in both tables reports the pattern's
    // level.
    if (const Pattern* p = getPattern(id)) return p->hierarchyLevel;
    if (const EquivalenceClass* c = getEquClass(id)) return c->hierarchyLevel;
    return 0;
}

namespace {

// Visits the leaf members of a class depth first in content order, each class once.
template <class Visit>
void walkLeaves(const PatternAcquisition& project, const tessel::EquivalenceClass* start, Visit visit) {
    if (!start) return;
    // The start is marked seen at once, so a class that lists itself, or loops back to the start,
    // is not entered again.
    std::set<const tessel::EquivalenceClass*> seen{start};
    std::vector<std::pair<const tessel::EquivalenceClass*, std::map<long, int>::const_iterator>> stack;
    stack.emplace_back(start, start->content.begin());
    while (!stack.empty()) {
        // The top's iterator is advanced before any push, because emplace_back can reallocate the
        // stack and leave c and it dangling.
        auto& [c, it] = stack.back();
        if (it == c->content.end()) {
            stack.pop_back();
            continue;
        }
        const auto [member, value] = *it++;
        // A member counts as nested only if the store knows it as a class. Every other id, word or
        // pattern, is a leaf.
        if (const tessel::EquivalenceClass* inner = project.getEquClass(member)) {
            // A class reached a second time by another route is skipped. If A holds B and C and
            // both hold D, D's leaves are visited once, under B.
            if (seen.insert(inner).second) stack.emplace_back(inner, inner->content.begin());
        } else {
            visit(member, value);
        }
    }
}

}  // namespace

void PatternAcquisition::getEquClassContent(long classId, std::set<long>& members) const {
    // Results are added to members, which is not emptied first. An unknown class id adds nothing.
    getEquClassContent(getEquClass(classId), members);
}

void PatternAcquisition::getEquClassContent(const EquivalenceClass* c, std::set<long>& members) const {
    walkLeaves(*this, c, [&](long member, int) { members.insert(member); });
}

void PatternAcquisition::getEquClassContent(long classId, std::unordered_map<long, int>& members) const {
    // A leaf reached through two classes keeps the value of its first visit, in depth-first
    // content order.
    walkLeaves(*this, getEquClass(classId), [&](long member, int value) { members.emplace(member, value); });
}
