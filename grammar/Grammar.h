// A project read as a context-free grammar: a start symbol with one alternative per trail, one
// rule per pattern (its sequence, slots standing for their classes) and one alternative per member
// of each class. Terminals are words; the sentence markers derive nothing.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace grammar {

// A symbol of a right-hand side: a nonterminal's index (0 and up) or a terminal, -(terminal + 1).
using Symbol = int;
inline bool isTerminal(Symbol s) { return s < 0; }
inline int terminalOf(Symbol s) { return -s - 1; }
inline Symbol terminalSymbol(int terminal) { return -terminal - 1; }

struct Nonterminal {
    enum class Kind { Start, Pattern, Class };
    Kind kind = Kind::Pattern;
    long id = 0;               // the pattern's or class's element id; 0 for the start symbol
    int learner = 0;           // in a grammar of several learners: which one (1 and up); 0 otherwise
    std::vector<int> rules;    // indices into Grammar::rules
};

struct Rule {
    int lhs = 0;
    int begin = 0;  // the right-hand side is rhs[begin, end)
    int end = 0;
};

class Grammar {
public:
    std::vector<Nonterminal> nonterminals;
    std::vector<Rule> rules;
    std::vector<Symbol> rhs;
    std::vector<std::string> terminals;  // terminal index -> word
    int start = 0;

    // What the analysis below finds; call analyse() after the last rule is added.
    std::vector<char> nullable;    // derives the empty sentence
    std::vector<char> productive;  // derives some sentence

    int addNonterminal(Nonterminal::Kind kind, long id);
    // Adds lhs -> symbols unless lhs has that alternative already.
    void addRule(int lhs, const std::vector<Symbol>& symbols);
    // The terminal of a word, made on first use.
    int terminal(const std::string& word);
    // The terminal of a word, or -1 when the grammar has no such word.
    int findTerminal(const std::string& word) const;

    void analyse();

    // The grammar that derives what any of the parts derives: a start symbol whose alternatives
    // are the parts' start symbols, each part's nonterminals marked with its learner number
    // (1 for the first). Analysed.
    static Grammar unionOf(const std::vector<Grammar>& parts);
    // The grammar that derives every sentence of its words as a sequence of units, each a pattern
    // of g or a single word: g's rules, and a new start symbol over a left-recursive sequence of
    // units (nonterminals of kind Class, so that an analysis spans only g's patterns). Analysed.
    static Grammar coverOf(const Grammar& g);

    // "START", "P<id>" or "E<id>"; in a grammar of several learners, learner k's symbols are
    // "L<k>_START", "L<k>_P<id>" and "L<k>_E<id>".
    std::string name(int nonterminal) const;
    int ruleLength(int rule) const { return rules[rule].end - rules[rule].begin; }

private:
    std::vector<std::set<std::vector<Symbol>>> alternatives_;  // per nonterminal, to collapse repeats
    std::unordered_map<std::string, int> wordIndex_;
};

}  // namespace grammar
