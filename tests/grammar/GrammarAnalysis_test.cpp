// Which nonterminals derive the empty sentence and which derive any sentence at all.
#include "GrammarText.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using grammar::Grammar;

// The definition itself: sweep over the rules until nothing changes.
void referenceAnalysis(const Grammar& g, std::vector<char>& nullable, std::vector<char>& productive) {
    nullable.assign(g.nonterminals.size(), 0);
    productive.assign(g.nonterminals.size(), 0);
    for (bool changed = true; changed;) {
        changed = false;
        for (const grammar::Rule& r : g.rules) {
            bool allNullable = true, allProductive = true;
            for (int k = r.begin; k < r.end; ++k) {
                const grammar::Symbol s = g.rhs[static_cast<std::size_t>(k)];
                allNullable = allNullable && !grammar::isTerminal(s) && nullable[static_cast<std::size_t>(s)];
                allProductive = allProductive && (grammar::isTerminal(s) || productive[static_cast<std::size_t>(s)]);
            }
            const auto lhs = static_cast<std::size_t>(r.lhs);
            if (allNullable && !nullable[lhs]) nullable[lhs] = 1, changed = true;
            if (allProductive && !productive[lhs]) productive[lhs] = 1, changed = true;
        }
    }
}

std::string flags(const std::vector<char>& v) {
    std::string s;
    for (char c : v) s += c ? '1' : '0';
    return s;
}

TEST(GrammarAnalysis, NullableAndProductiveNonterminals) {
    struct Case {
        const char* grammar;
        const char* nullable;    // per nonterminal, in order of first mention
        const char* productive;
    };
    const Case cases[] = {
        {"S -> A B ; A -> | a ; B -> b", "010", "111"},
        {"S -> A A ; A -> B | ; B -> b", "110", "111"},
        {"S -> A | b ; A -> A a", "00", "10"},            // A only recurses
        {"S -> A ; A -> B ; B -> A", "000", "000"},        // a cycle of unit rules, nothing else
        {"S -> A ; A -> B ; B -> A | ", "111", "111"},
        {"S -> a D | b ; X -> d", "000", "101"},           // D has no rules
        {"S -> C b ; C -> D D ; D -> E ; E -> ", "0111", "1111"},  // a terminal keeps S from being empty
    };
    for (const Case& c : cases) {
        const Grammar g = grammarFromText(c.grammar);
        EXPECT_EQ(flags(g.nullable), c.nullable) << c.grammar;
        EXPECT_EQ(flags(g.productive), c.productive) << c.grammar;
    }
}

// Random grammars, many with empty alternatives, unit cycles and nonterminals without rules.
TEST(GrammarAnalysis, AgreesWithTheDefinitionOnRandomGrammars) {
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        Grammar g;
        const int n = 1 + static_cast<int>(random() % 12);
        for (int a = 0; a < n; ++a)
            g.addNonterminal(a == 0 ? grammar::Nonterminal::Kind::Start : grammar::Nonterminal::Kind::Class, a);
        g.terminal("a");
        const int rules = static_cast<int>(random() % static_cast<unsigned>(2 * n + 1));
        for (int k = 0; k < rules; ++k) {
            std::vector<grammar::Symbol> symbols(random() % 4);
            for (auto& s : symbols)
                s = random() % 5 == 0 ? grammar::terminalSymbol(0) : static_cast<grammar::Symbol>(random() % static_cast<unsigned>(n));
            g.addRule(static_cast<int>(random() % static_cast<unsigned>(n)), symbols);
        }
        g.analyse();
        std::vector<char> nullable, productive;
        referenceAnalysis(g, nullable, productive);
        ASSERT_EQ(flags(g.nullable), flags(nullable)) << "round " << round;
        ASSERT_EQ(flags(g.productive), flags(productive)) << "round " << round;
    }
}

// A long chain whose rules come in the order that makes a sweep learn one link at a time.
TEST(GrammarAnalysis, LongChainsAreAnalysedWhole) {
    Grammar g;
    const int n = 20000;
    for (int a = 0; a < n; ++a) g.addNonterminal(a == 0 ? grammar::Nonterminal::Kind::Start : grammar::Nonterminal::Kind::Pattern, a);
    const grammar::Symbol word = grammar::terminalSymbol(g.terminal("w"));
    for (int a = 0; a + 1 < n; ++a) g.addRule(a, {a + 1, word});
    g.addRule(n - 1, {});
    g.analyse();
    EXPECT_EQ(flags(g.productive), std::string(n, '1'));
    EXPECT_EQ(flags(g.nullable), std::string(n - 1, '0') + "1");
}

}  // namespace
