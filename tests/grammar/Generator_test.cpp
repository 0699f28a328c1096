// Sampling: reproducible by seed, bounded in depth with counted retries, and refusing grammars
// that derive nothing instead of looping.
#include "Generator.h"
#include "GrammarText.h"

#include "util/FatalError.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::vector<std::string> sample(const grammar::Grammar& g, std::uint64_t seed, int depth, int n, long* retries = nullptr) {
    grammar::Generator generator(g, seed, depth, "test");
    std::vector<std::string> sentences;
    for (int i = 0; i < n; ++i) {
        std::string text;
        for (const auto& w : generator.sentence()) text += w + " ";
        sentences.push_back(text);
    }
    if (retries) *retries = generator.retries();
    return sentences;
}

TEST(Generator, SameSeedSameSentencesAndEveryChoiceTaken) {
    const grammar::Grammar g = grammarFromText("S -> A B ; A -> x | y | z ; B -> u | v");
    EXPECT_EQ(sample(g, 3, 10, 50), sample(g, 3, 10, 50));
    EXPECT_NE(sample(g, 3, 10, 50), sample(g, 4, 10, 50));
    const auto all = sample(g, 3, 10, 300);
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 6u);
}

// S nests one level per word: a bound of D levels keeps sentences of at most D - 1 words, and the
// longer derivations are retried and counted.
TEST(Generator, DeepDerivationsAreRetriedAndCounted) {
    const grammar::Grammar g = grammarFromText("T -> S ; S -> a S | a");
    long retries = 0;
    for (const auto& s : sample(g, 1, 4, 500, &retries)) EXPECT_LE(s.size(), std::string("a a a ").size());
    EXPECT_GT(retries, 0);
    long none = 0;
    sample(grammarFromText("S -> a b"), 1, 1, 20, &none);
    EXPECT_EQ(none, 0);
}

// Alternatives that can never finish are not chosen; a start that can never finish is an error,
// and so is a grammar whose derivations (nearly) never fit the bound.
TEST(Generator, GrammarsWithoutFiniteDerivations) {
    const auto ok = sample(grammarFromText("S -> a S | D | b ; D -> d D"), 1, 50, 20);
    for (const auto& s : ok) EXPECT_EQ(s.back(), ' ') << s;
    for (const auto& s : ok) EXPECT_EQ(s.find('d'), std::string::npos) << s;

    EXPECT_THROW(grammar::Generator(grammarFromText("S -> a S"), 1, 50, "test"), tessel::FatalError);
    EXPECT_THROW(grammar::Generator(grammarFromText("S -> A ; A -> B ; B -> A"), 1, 50, "test"), tessel::FatalError);
    const grammar::Grammar deep = grammarFromText("S -> A ; A -> B ; B -> C ; C -> c");
    grammar::Generator shallow(deep, 1, 3, "test");
    EXPECT_THROW(shallow.sentence(), tessel::FatalError);
    EXPECT_EQ(shallow.retries(), grammar::Generator::kMaxTriesPerSentence);
}

}  // namespace
