// A small project opened for the engine's tests: a lexicon, a graph of given trails and, if asked
// for, a pattern store, written into a temporary directory that stays the working directory while
// the project is open (the engine names its files relative to it).
#pragma once

#include "../patterns/StoreFixtures.h"
#include "TempDir.h"

#include "patterns/PatternAcquisition.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace engine_fixtures {

// Index file text: "<EOL> 0", then the words with ids 1, 2, ... in order.
inline std::string lexiconText(const std::vector<std::string>& words) {
    std::ostringstream out;
    out << "<EOL> 0\n";
    for (std::size_t i = 0; i < words.size(); ++i) out << words[i] << ' ' << i + 1 << '\n';
    return out.str();
}

// Graph file text: trail t (from 1) over the given vertices, its edges numbered t * 1000 + k and
// its last edge entering vertex 0.
inline std::string graphText(std::size_t wordCount, const std::vector<std::vector<long>>& trails) {
    std::ostringstream out;
    out << "n " << wordCount << "\nm 0\ns 1\nt 1\n";
    for (std::size_t t = 0; t < trails.size(); ++t) {
        const std::vector<long>& v = trails[t];
        for (std::size_t k = 0; k < v.size(); ++k) {
            const long target = k + 1 < v.size() ? v[k + 1] : 0;
            out << "a " << v[k] << '\t' << target << '\t' << (t + 1) * 1000 + k << '\n';
        }
    }
    return out.str();
}

class TestProject {
public:
    using FillStore = std::function<void(tessel::Patterns&)>;

    // fillStore, when given, makes the store that is written as patterns.dat before opening.
    TestProject(const std::vector<std::string>& words, const std::vector<std::vector<long>>& trails,
                const FillStore& fillStore = {})
        : in_(dir_.path()) {
        dir_.write("p.idx", lexiconText(words));
        dir_.write("graph.dat", graphText(words.size(), trails));
        if (fillStore) store_fixtures::writeStore(fillStore);
        testing::internal::CaptureStdout();
        try {
            project_ = std::make_unique<PatternAcquisition>("p.idx", "", "p");
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        openOutput_ = testing::internal::GetCapturedStdout();
    }
    ~TestProject() {
        testing::internal::CaptureStdout();
        project_.reset();
        testing::internal::GetCapturedStdout();
    }
    TestProject(const TestProject&) = delete;
    TestProject& operator=(const TestProject&) = delete;

    PatternAcquisition& operator*() { return *project_; }
    PatternAcquisition* operator->() { return project_.get(); }
    const testing_support::TempDir& dir() const { return dir_; }
    // What opening the project printed.
    const std::string& openOutput() const { return openOutput_; }

private:
    testing_support::TempDir dir_;
    store_fixtures::InDirectory in_;
    std::unique_ptr<PatternAcquisition> project_;
    std::string openOutput_;
};

// A corpus read as tessel reads one: blank-separated tokens, a token that begins with '#' ends a
// sentence. Words get ids 1, 2, ... in order of first appearance; each sentence is one trail.
struct Corpus {
    std::vector<std::string> words;
    std::vector<std::vector<long>> trails;
};

inline Corpus readCorpus(const std::string& file, std::size_t maxSentences = static_cast<std::size_t>(-1)) {
    std::istringstream in(testing_support::readFile(file));
    Corpus corpus;
    std::map<std::string, long> ids;
    std::vector<long> sentence;
    std::string token;
    while (corpus.trails.size() < maxSentences && in >> token) {
        if (token[0] == '#') {
            if (!sentence.empty()) corpus.trails.push_back(sentence);
            sentence.clear();
            continue;
        }
        auto found = ids.emplace(token, static_cast<long>(corpus.words.size()) + 1);
        if (found.second) corpus.words.push_back(token);
        sentence.push_back(found.first->second);
    }
    return corpus;
}

// The learning parameters most tests use: window length and least significance as given, eta 0.9,
// least length 2, coverage 0.65, flow threshold 0, no boundary or rewiring mode, a short log.
inline void setLearningParameters(PatternAcquisition& pa, int windowLength, double minSignificance) {
    pa.windowLength = windowLength;
    pa.eta = 0.9;
    pa.minSignificance = minSignificance;
    pa.minPatternLength = 2;
    pa.coverage = 0.65;
    pa.flowThreshold = 0;
    pa.boundaryMode = 0;
    pa.rewiringMode = 0;
    pa.verbosity = 0;
    pa.maxIterationsPerPath = 0;
}

}  // namespace engine_fixtures
