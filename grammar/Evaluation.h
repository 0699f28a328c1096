// Comparing grammars and bracketings: the figures of `tessel_grammar eval` and `brackets` as
// library functions, so that every caller gets the same numbers.
#pragma once

#include "Brackets.h"
#include "LoadedGrammar.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace grammar {

// The seed of the k-th random stream of a run (k = 0 for the first): splitmix64 of the seed and
// k, so that the streams of one run do not overlap in any way that matters. generate draws from
// stream 0; eval from streams of its own (1 and up), so that a learner is not scored on the very
// sentences of a corpus generated with the same seed.
std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t k);

struct EvalResult {
    long count = 0;      // sentences each way
    long recalled = 0;   // target sentences some learned grammar accepts
    long precise = 0;    // learned sentences the target accepts
    long targetRetries = 0, learnedRetries = 0;
    double recall() const { return count ? static_cast<double>(recalled) / static_cast<double>(count) : 0; }
    double precision() const { return count ? static_cast<double>(precise) / static_cast<double>(count) : 0; }
    double f1() const {
        const double r = recall(), p = precision();
        return r + p > 0 ? 2 * r * p / (r + p) : 0;
    }
};

// Recall: N sentences of the target, counted when any learned grammar accepts them. Precision:
// N sentences of the learned grammars (shared out evenly, the first ones taking the remainder),
// counted when the target accepts them. progress, when given, is called with the sentences done
// of 2N. Throws FatalError when a grammar derives no sentence.
EvalResult evaluate(const LoadedGrammar& target, const std::string& targetName,
                    const std::vector<const LoadedGrammar*>& learned, const std::vector<std::string>& learnedNames,
                    long count, std::uint64_t seed, int maxDepth, const std::function<void(long, long)>& progress = {});

struct BracketResult {
    long sentences = 0;
    BracketScore score;     // the test bracketing against the gold one
    BracketScore baseline;  // right-branching against the gold one
};

// Scores bracketed sentences, one per line; a line's bracketing is its last tab-separated field
// (what generate --brackets and parse --brackets write). The names go into messages: a line that
// does not read throws FatalError "Error: NAME:LINE: ...", as do lists of other lengths or
// sentences that differ.
BracketResult scoreBrackets(const std::vector<std::string>& gold, const std::vector<std::string>& test,
                            const std::string& goldName = "gold", const std::string& testName = "test");

}  // namespace grammar
