// The parser on grammars that defeat simple parsers: left recursion, empty alternatives, cycles
// of unit rules and heavy ambiguity; and the analysis it gives.
#include "EarleyParser.h"
#include "LoadedGrammar.h"
#include "Generator.h"
#include "GrammarText.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* name;
    const char* grammar;
    std::vector<std::pair<const char*, bool>> sentences;
};

const ParseCase kCases[] = {
    {"left recursion", "S -> S a | a", {{"a", true}, {"a a a a", true}, {"", false}, {"b", false}}},
    {"right recursion", "S -> a S | a", {{"a a a", true}, {"", false}}},
    {"empty alternatives before a word",
     "S -> A B c ; A -> a | ; B -> b |",
     {{"c", true}, {"a c", true}, {"b c", true}, {"a b c", true}, {"b a c", false}, {"a b", false}}},
    {"an empty left corner under left recursion",
     "S -> A S b | x ; A -> | a",
     {{"x", true}, {"x b", true}, {"a x b", true}, {"a a x b b", true}, {"a x", false}, {"b x", false}}},
    {"a cycle of unit rules", "S -> A ; A -> B | a ; B -> A | b", {{"a", true}, {"b", true}, {"a b", false}}},
    {"ambiguous and cyclic through the empty sentence",
     "S -> S S | a |",
     {{"", true}, {"a", true}, {"a a a a a a", true}, {"b", false}}},
    {"an empty start", "S -> | A ; A -> a A", {{"", true}, {"a", false}}},
    {"a nonterminal without rules never matches", "S -> a D | b ; X -> d", {{"b", true}, {"a", false}, {"a d", false}}},
    {"words after the sentence ends", "S -> a b", {{"a b", true}, {"a b b", false}, {"a", false}}},
};

TEST(EarleyParser, AcceptsExactlyTheSentencesOfHardGrammars) {
    for (const ParseCase& c : kCases) {
        const grammar::Grammar g = grammarFromText(c.grammar);
        grammar::EarleyParser parser(g);
        for (const auto& [sentence, expected] : c.sentences) {
            EXPECT_EQ(parser.accepts(wordsOf(sentence)), expected) << c.name << ": '" << sentence << "'";
            std::vector<grammar::Span> spans;
            EXPECT_EQ(parser.parse(wordsOf(sentence), spans), expected) << c.name << ": '" << sentence << "'";
        }
    }
}

// An analysis spans the pattern nodes (names ending in '!') of one derivation.
TEST(EarleyParser, BracketsFollowOnePatternDerivation) {
    const grammar::Grammar g = grammarFromText(
        "S -> Np! Vp! ; Np! -> Det Nom! | Det N ; Nom! -> Adj N ; Vp! -> V | V Np! ; Det -> the ; N -> dog | cat ;"
        "Adj -> big ; V -> runs | sees");
    grammar::EarleyParser parser(g);
    std::vector<grammar::Span> spans;
    const auto words = wordsOf("the big dog sees the cat");
    ASSERT_TRUE(parser.parse(words, spans));
    EXPECT_EQ(grammar::renderBrackets(words, spans), "[[the [big dog]] [sees [the cat]]]");
    ASSERT_TRUE(parser.parse(wordsOf("the dog runs"), spans));
    EXPECT_EQ(grammar::renderBrackets(wordsOf("the dog runs"), spans), "[[the dog] runs]");
}

// A derivation through a cycle of unit rules and empty nodes still gives finite, nested spans.
TEST(EarleyParser, AnalysesOfCyclicGrammarsAreFinite) {
    const grammar::Grammar g = grammarFromText("S -> P! ; P! -> Q! | P! P! | a | ; Q! -> P! | b");
    grammar::EarleyParser parser(g);
    std::vector<grammar::Span> spans;
    const auto words = wordsOf("a b a b");
    ASSERT_TRUE(parser.parse(words, spans));
    for (const auto& s : spans) {
        EXPECT_GE(s.begin, 0);
        EXPECT_LE(s.end, 4);
        EXPECT_GE(s.end - s.begin, 2);
    }
    EXPECT_EQ(grammar::renderBrackets(words, spans).front(), '[');
}

// Whatever the generator derives, the parser accepts, with an analysis of nested spans.
TEST(EarleyParser, AcceptsEverySentenceTheGeneratorDerives) {
    const grammar::Grammar g = grammarFromText(
        "S -> Np! Vp! ; Np! -> Det N | Np! Pp! | Det Adj N ; Vp! -> V | V Np! | Vp! Pp! | Vp! Adv ; Pp! -> P Np! ;"
        "Det -> the | a ; Adj -> Adj Adj | big | ; N -> dog | cat | park ; V -> sees | runs ; P -> in | with ;"
        "Adv -> | often");
    grammar::Generator generator(g, 7, 40, "test");
    grammar::EarleyParser parser(g);
    for (int i = 0; i < 300; ++i) {
        std::vector<grammar::Span> gold, spans;
        const auto words = generator.sentence(&gold);
        ASSERT_TRUE(parser.parse(words, spans)) << grammar::renderBrackets(words, gold);
        // Nested: any two spans are disjoint or one holds the other.
        for (const auto& a : spans)
            for (const auto& b : spans)
                EXPECT_TRUE(a.end <= b.begin || b.end <= a.begin || (a.begin <= b.begin && b.end <= a.end) ||
                            (b.begin <= a.begin && a.end <= b.end));
    }
}

}  // namespace

// A rejected sentence still gets an analysis: the fewest units (patterns or single words) that
// cover it; a word the grammar lacks is a unit of its own and splits the sentence.
TEST(EarleyParser, PartialAnalysesCoverWithTheFewestUnits) {
    const grammar::Grammar g = grammarFromText(
        "S -> Np! Vp! ; Np! -> Det Nom! | Det N ; Nom! -> Adj N ; Vp! -> V | V Np! ; Det -> the ; N -> dog | cat ;"
        "Adj -> big ; V -> runs | sees");
    const grammar::Grammar cover = grammar::Grammar::coverOf(g);
    grammar::EarleyParser parser(cover);
    struct Case {
        const char* sentence;
        long units;
        const char* brackets;
    };
    const Case cases[] = {
        {"the big dog the cat", 2, "[[the [big dog]] [the cat]]"},
        {"sees the cat the dog", 2, "[[sees [the cat]] [the dog]]"},  // not sees + the cat + the dog
        {"cat big the", 3, "[cat big the]"},
        {"the big dog sees the cat", 2, "[[the [big dog]] [sees [the cat]]]"},  // the start symbol is no unit
    };
    for (const Case& c : cases) {
        std::vector<grammar::Span> spans;
        long units = 0;
        ASSERT_TRUE(parser.cover(wordsOf(c.sentence), spans, units)) << c.sentence;
        EXPECT_EQ(units, c.units) << c.sentence;
        EXPECT_EQ(grammar::renderBrackets(wordsOf(c.sentence), spans), c.brackets) << c.sentence;
    }
    std::vector<grammar::Span> spans;
    long units = 0;
    EXPECT_FALSE(parser.cover(wordsOf("the zebra"), spans, units));

    grammar::LoadedGrammar loaded;
    loaded.grammar = g;
    grammar::GrammarParser withUnknown(loaded);
    const auto words = wordsOf("the big dog zebra sees the cat");
    withUnknown.cover(words, spans);
    EXPECT_EQ(grammar::renderBrackets(words, spans), "[[the [big dog]] zebra [sees [the cat]]]");
}
