// Grammars for tests, written as text: "S -> S a | a ; A -> | b". Names that begin with a capital
// are nonterminals, the rest words; the first rule's name is the start symbol. A name ending in
// '!' is a pattern (its nodes give brackets), others are classes.
#pragma once

#include "Grammar.h"

#include <cctype>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline grammar::Grammar grammarFromText(const std::string& text) {
    using grammar::Nonterminal;
    grammar::Grammar g;
    std::map<std::string, int> names;
    auto nonterminal = [&](const std::string& name) {
        auto found = names.find(name);
        if (found != names.end()) return found->second;
        const bool pattern = name.back() == '!';
        const int n = g.addNonterminal(names.empty() ? Nonterminal::Kind::Start
                                       : pattern     ? Nonterminal::Kind::Pattern
                                                     : Nonterminal::Kind::Class,
                                       static_cast<long>(names.size()));
        names.emplace(name, n);
        return n;
    };
    std::istringstream rules(text);
    for (std::string rule; std::getline(rules, rule, ';');) {
        std::istringstream in(rule);
        std::string lhs, arrow;
        in >> lhs >> arrow;
        const int a = nonterminal(lhs);
        std::vector<grammar::Symbol> symbols;
        for (std::string s; in >> s;) {
            if (s == "|") {
                g.addRule(a, symbols);
                symbols.clear();
            } else if (std::isupper(static_cast<unsigned char>(s[0]))) {
                symbols.push_back(nonterminal(s));
            } else {
                symbols.push_back(grammar::terminalSymbol(g.terminal(s)));
            }
        }
        g.addRule(a, symbols);
    }
    g.analyse();
    return g;
}

inline std::vector<std::string> wordsOf(const std::string& sentence) {
    std::istringstream in(sentence);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}
