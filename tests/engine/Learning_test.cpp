// Learning from the bundled sample corpus (sentences of the grammar in examples/), one process call
// per sentence, checked against what the corpus itself says: every stored pattern occurs often
// enough for its significance test, every member of a class fills its place somewhere, ids are
// new, and the same run gives the same store byte for byte.
#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using engine_fixtures::Corpus;
using engine_fixtures::TestProject;

namespace {

const std::string kCorpus = std::string(TESSEL_EXAMPLES) + "/sample_corpus.txt";
// Enough sentences for the first classes to become significant, few enough to stay quick.
constexpr std::size_t kSentences = 300;

// The passages that the significance test asks for at both ends of a segment.
constexpr int kLeastPassages = 3;

void setLearningParameters(PatternAcquisition& pa) {
    // The first class of these sentences scores between 0.7 and 0.75.
    engine_fixtures::setLearningParameters(pa, 4, 0.7);
}

// One process call per trail; the engine's console lines are kept out of the test's output.
// Returns the learning log.
std::string learnEveryTrail(TestProject& project, std::size_t trails) {
    setLearningParameters(*project);
    std::ostringstream log, trailLog;
    testing::internal::CaptureStdout();
    for (std::size_t t = 1; t <= trails; ++t) {
        project->startEdgeId = static_cast<long>(t) * 1000;
        project->process(log, trailLog);
    }
    testing::internal::GetCapturedStdout();
    return log.str();
}

// The words a class stands for: its members, classes among them opened up.
void leaves(const tessel::Patterns& store, long classId, std::set<long>& out, std::set<long>& seen) {
    if (!seen.insert(classId).second) return;
    const auto found = store.classes.find(classId);
    if (found == store.classes.end()) return;
    for (const auto& member : found->second->content) {
        if (store.classes.count(member.first))
            leaves(store, member.first, out, seen);
        else
            out.insert(member.first);
    }
}

// One vertex set per element of the pattern: a slot's class, a class element's class, or the
// element itself.
std::vector<std::set<long>> vertexSets(const tessel::Patterns& store, const tessel::Pattern& p) {
    std::vector<std::set<long>> sets;
    std::size_t slot = 0;
    for (long element : p.sequence) {
        std::set<long> vertices, seen;
        if (element == 0) {
            const tessel::EquivalenceClass* c = slot < p.equClasses.size() ? p.equClasses[slot] : nullptr;
            ++slot;
            if (c) {
                for (const auto& member : c->content) {
                    if (store.classes.count(member.first))
                        leaves(store, member.first, vertices, seen);
                    else
                        vertices.insert(member.first);
                }
            }
        } else if (store.classes.count(element)) {
            leaves(store, element, vertices, seen);
        } else {
            vertices.insert(element);
        }
        sets.push_back(std::move(vertices));
    }
    return sets;
}

// Occurrences of a path of vertex sets found by reading the sentences: how many, and which word
// stood at each position.
struct Scan {
    int occurrences = 0;
    std::vector<std::set<long>> seenAt;
};

Scan scanCorpus(const std::vector<std::vector<long>>& trails, const std::vector<std::set<long>>& path) {
    Scan scan;
    scan.seenAt.resize(path.size());
    for (const auto& trail : trails) {
        for (std::size_t start = 0; start + path.size() <= trail.size(); ++start) {
            bool matches = true;
            for (std::size_t k = 0; k < path.size() && matches; ++k) matches = path[k].count(trail[start + k]) > 0;
            if (!matches) continue;
            ++scan.occurrences;
            for (std::size_t k = 0; k < path.size(); ++k) scan.seenAt[k].insert(trail[start + k]);
        }
    }
    return scan;
}

// The generator's word categories (examples/make_sample_corpus.py).
const std::vector<std::set<std::string>> kCategories = {
    {"the", "a", "every", "this"},
    {"big", "small", "old", "happy", "red", "quiet"},
    {"cat", "dog", "bird", "girl", "boy", "house", "garden", "tree", "ball", "book"},
    {"alice", "bob", "carol"},
    {"sleeps", "runs", "sings", "waits"},
    {"sees", "likes", "chases", "finds", "reads"},
    {"thinks", "says", "knows"},
    {"in", "near", "under", "with"},
    {"and", "but"},
};

}  // namespace

TEST(Learning, StoredPatternsAreBorneOutByTheCorpus) {
    const Corpus corpus = engine_fixtures::readCorpus(kCorpus, kSentences);
    ASSERT_EQ(corpus.trails.size(), kSentences);
    TestProject project(corpus.words, corpus.trails);
    learnEveryTrail(project, corpus.trails.size());

    const tessel::Patterns& store = project->patterns;
    ASSERT_FALSE(store.byId.empty()) << "nothing learned";
    const long lexicon = static_cast<long>(corpus.words.size());

    // Ids: new, above every word, and no pattern shares one with a class.
    std::set<long> ids;
    for (const auto& [id, p] : store.byId) {
        EXPECT_EQ(id, p->id);
        EXPECT_GT(id, lexicon);
        EXPECT_TRUE(ids.insert(id).second) << "pattern id " << id << " used twice";
    }
    for (const auto& [id, c] : store.classes) {
        EXPECT_EQ(id, c->id);
        EXPECT_GT(id, lexicon);
        EXPECT_TRUE(ids.insert(id).second) << "class id " << id << " used twice";
    }

    bool someClassIsACategory = false;
    for (const auto& [id, p] : store.byId) {
        SCOPED_TRACE("pattern " + std::to_string(id));
        ASSERT_EQ(p->slotRefs.size(), p->equClasses.size());
        for (std::size_t k = 0; k < p->equClasses.size(); ++k) {
            const tessel::EquivalenceClass* c = p->equClasses[k];
            EXPECT_EQ(p->sequence[p->slotRefs[k].second], 0);
            ASSERT_TRUE(store.classes.count(c->id)) << "class " << c->id << " not in the store";
            EXPECT_EQ(store.classes.at(c->id), c);
            EXPECT_EQ(c->patternId, id);
            for (const auto& member : c->content) {
                bool indexed = false;
                for (auto [it, end] = store.memberIndex.equal_range(member.first); it != end; ++it)
                    indexed = indexed || it->second == c->id;
                EXPECT_TRUE(indexed) << "member " << member.first << " of class " << c->id << " not indexed";
            }
        }

        // The significance test asked for kLeastPassages at both ends of the segment, so the
        // segment itself has at least that many.
        EXPECT_GE(p->bundle.paths, kLeastPassages);
        const std::vector<std::set<long>> path = vertexSets(store, *p);
        const Scan scan = scanCorpus(corpus.trails, path);
        EXPECT_GE(scan.occurrences, kLeastPassages);
        std::vector<long> found;
        std::set<int> indices;
        std::ostringstream searchLog;
        std::vector<std::set<long>> searchPath = path;
        project->graph->findPattern(searchPath, found, indices, searchLog);
        EXPECT_EQ(static_cast<int>(found.size()), scan.occurrences);

        // Every word a class stands for fills the class's place in some sentence.
        for (std::size_t v = 0; v < p->sequence.size(); ++v) {
            if (p->sequence[v] != 0 && !store.classes.count(p->sequence[v])) continue;  // a plain word
            for (long word : path[v])
                EXPECT_TRUE(scan.seenAt[v].count(word))
                    << project->elementText(word) << " never stands at position " << v;
        }

        for (const tessel::EquivalenceClass* c : p->equClasses) {
            if (c->content.size() < 3) continue;
            for (const auto& category : kCategories) {
                bool inside = true;
                for (const auto& member : c->content)
                    inside = inside && member.first <= lexicon &&
                             category.count(corpus.words[static_cast<std::size_t>(member.first) - 1]);
                someClassIsACategory = someClassIsACategory || inside;
            }
        }
    }
    // The grammar's own word categories show through: some class of three or more words lies
    // inside one of them.
    EXPECT_TRUE(someClassIsACategory);
}

TEST(Learning, RepeatedRunsGiveIdenticalStores) {
    const Corpus corpus = engine_fixtures::readCorpus(kCorpus, kSentences);
    auto run = [&](std::string& store, std::string& log) {
        TestProject project(corpus.words, corpus.trails);
        const std::string fullLog = learnEveryTrail(project, corpus.trails.size());
        // The log stamps each search path with the time; everything else must repeat.
        std::istringstream lines(fullLog);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("Start new search-path : ", 0) != 0) log += line + "\n";
        testing::internal::CaptureStdout();
        project->serialize(0, 0, "learned", false);
        testing::internal::GetCapturedStdout();
        store = project.dir().read("learnedpatterns.dat");
        return project->patterns.byId.size();
    };
    std::string firstStore, secondStore, firstLog, secondLog;
    const std::size_t learned = run(firstStore, firstLog);
    run(secondStore, secondLog);
    ASSERT_GT(learned, 0u);
    EXPECT_EQ(firstStore.size(), secondStore.size());
    EXPECT_TRUE(firstStore == secondStore) << "the two stores differ";
    EXPECT_TRUE(firstLog == secondLog) << "the two learning logs differ";
}

// What the engine keeps from one search path for the next (gathered windows and their columns,
// sub-path occurrences, counted candidates) must learn exactly what a start from nothing learns:
// the second run drops all of it before every search path.
TEST(Learning, AnswersKeptBetweenSearchPathsChangeNothing) {
    const Corpus corpus = engine_fixtures::readCorpus(kCorpus, kSentences);
    auto run = [&](bool forgetBetweenPaths, std::string& store, std::string& log) {
        TestProject project(corpus.words, corpus.trails);
        setLearningParameters(*project);
        std::ostringstream fullLog, trailLog;
        testing::internal::CaptureStdout();
        for (std::size_t t = 1; t <= corpus.trails.size(); ++t) {
            // An id of no vertex: nothing of the graph changes, but every cache starts again.
            if (forgetBetweenPaths) project->graph->forgetVertex(-1);
            project->startEdgeId = static_cast<long>(t) * 1000;
            project->process(fullLog, trailLog);
        }
        project->serialize(0, 0, "learned", false);
        testing::internal::GetCapturedStdout();
        std::istringstream lines(fullLog.str());
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind("Start new search-path : ", 0) != 0) log += line + "\n";
        store = project.dir().read("learnedpatterns.dat");
        return project->patterns.byId.size();
    };
    std::string keptStore, freshStore, keptLog, freshLog;
    ASSERT_GT(run(false, keptStore, keptLog), 0u);
    run(true, freshStore, freshLog);
    EXPECT_TRUE(keptStore == freshStore) << "the stores differ";
    EXPECT_TRUE(keptLog == freshLog) << "the learning logs differ";
}
