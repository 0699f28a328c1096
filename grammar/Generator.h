// Samples sentences top-down from a grammar's start symbol: at each nonterminal one of its
// alternatives that can derive a sentence, uniformly. A derivation deeper than the depth bound
// (or larger than kMaxNodes nodes) is thrown away and tried again; the retries are counted.
#pragma once

#include "Brackets.h"
#include "Grammar.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace grammar {

class Generator {
public:
    static constexpr int kDefaultMaxDepth = 100;
    static constexpr long kMaxNodes = 100000;
    // A sentence that fails this many times in a row ends the run: the grammar (nearly) never
    // derives a sentence within the bound.
    static constexpr long kMaxTriesPerSentence = 10000;

    // Throws FatalError (naming the project) when the start symbol derives no sentence at all.
    Generator(const Grammar& grammar, std::uint64_t seed, int maxDepth, const std::string& projectName);

    // One sentence; spans receives the span of every pattern node when not null.
    std::vector<std::string> sentence(std::vector<Span>* spans = nullptr);

    long retries() const { return retries_; }
    int maxDepth() const { return maxDepth_; }

private:
    bool derive(std::vector<std::string>& words, std::vector<Span>* spans);
    std::size_t below(std::size_t n);  // uniform in [0, n)

    const Grammar& g_;
    std::mt19937_64 random_;
    int maxDepth_;
    std::string projectName_;
    std::vector<std::vector<int>> choices_;  // per nonterminal, its rules that derive a sentence
    long retries_ = 0;
};

}  // namespace grammar
