// A general context-free parser (Earley's, with the empty-rule handling of Aycock and Horspool):
// any grammar, ambiguous, recursive (left recursion included), with empty alternatives and cycles.
// Items whose next symbol cannot begin with the next word are never made, which keeps the charts
// of grammars with large classes and many start alternatives small.
#pragma once

#include "Brackets.h"
#include "Grammar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace grammar {

class EarleyParser {
public:
    explicit EarleyParser(const Grammar& grammar);

    // Whether the grammar derives the words.
    bool accepts(const std::vector<std::string>& words);
    // The same; when accepted, spans receives one analysis: the span of every pattern node.
    bool parse(const std::vector<std::string>& words, std::vector<Span>& spans);
    // The same; nodes receives the number of nonterminal nodes of the analysis.
    bool parse(const std::vector<std::string>& words, std::vector<Span>& spans, long& nodes);

    // With a grammar made by Grammar::coverOf: the analysis of the words with the fewest units (a
    // unit being a pattern of the original grammar or a single word; on a tie, words before
    // patterns at each end position). spans receives the span of every pattern node of it, units
    // the number of units. False only when a word is not in the grammar.
    bool cover(const std::vector<std::string>& words, std::vector<Span>& spans, long& units);

    // One node of an analysis: a nonterminal over words [begin, end); its children in order are
    // nodes (their index, 0 and up) or words (-(position + 1)).
    struct TreeNode {
        int nonterminal = 0;
        int begin = 0, end = 0;
        std::vector<int> children;
    };
    // The same analysis as parse gives, as a tree: tree[0] is the start symbol's node.
    bool parseTree(const std::vector<std::string>& words, std::vector<TreeNode>& tree);
    // The analysis of cover() as a tree: tree[0] is the start symbol's node, its children the
    // units (pattern nodes and words).
    bool coverTree(const std::vector<std::string>& words, std::vector<TreeNode>& tree);

private:
    struct Item {
        int pos;     // place in the grammar's rhs: rule and dot in one
        int origin;  // the chart set the rule began in
        int pred;    // the item one symbol back, in the set the last symbol began in; -1 at dot 0
        int child;   // the completed item of the last symbol in this set; kScanned or kEmpty
    };
    static constexpr int kScanned = -1;  // the last symbol was a word
    static constexpr int kEmpty = -2;    // the last symbol derived nothing

    // A rule group: the rules of a nonterminal that begin with one nonterminal.
    struct Group {
        int first;
        std::vector<int> rules;
    };
    struct Alternatives {
        std::vector<int> empty;                           // rules with no symbols
        std::vector<std::pair<int, std::vector<int>>> byWord;  // sorted by the first word
        std::vector<Group> byNonterminal;
    };

    // A hash table from 64-bit keys to ints, cleared in time proportional to its use.
    class Table {
    public:
        int* find(std::uint64_t key);
        // The value under key, entered as value when absent; inserted tells which.
        int& insert(std::uint64_t key, int value, bool& inserted);
        void clear();

    private:
        void grow();
        std::vector<std::uint64_t> keys_;
        std::vector<int> values_;
        std::vector<std::size_t> used_;
    };

    bool recognise(const std::vector<std::string>& words);
    // The fewest-units cover of cover(): per end position, the completed pattern item that ends
    // the best cover there, or -1 for a single word.
    bool coverChoices(const std::vector<std::string>& words, std::vector<int>& choice, long& units);
    void predict(int set, int nonterminal);
    // The rules of a nonterminal that can begin with the word (-1: at the end of the sentence),
    // as places with the dot at the start; worked out once per pair and kept.
    const std::vector<int>& predictions(int nonterminal, int word);
    void add(int set, int pos, int origin, int pred, int child);
    bool viableFor(int pos, int word);
    bool leftCorner(int terminal, int nonterminal);
    const std::vector<int>& leftCorners(int terminal);
    int lookahead(int set) const { return set < length_ ? input_[static_cast<std::size_t>(set)] : -1; }
    void collect(int set, int item, std::vector<Span>& spans, long& nodes) const;
    int buildTree(int set, int item, std::vector<TreeNode>& tree) const;

    const Grammar& g_;
    // Dotted rules are numbered: rule r with its dot before symbol k is firstPos_[r] + k, so that
    // the place past a rule's end is a place of its own.
    std::vector<int> firstPos_;      // rule -> its place with the dot at the start
    std::vector<int> ruleOfPos_;     // place -> rule
    std::vector<Symbol> symbolAt_;   // place -> the symbol after the dot, kEnd past the end
    static constexpr Symbol kEnd = INT32_MIN;
    std::vector<Alternatives> alternatives_;
    std::vector<std::vector<int>> parentsOf_;          // nonterminal B -> the A with B as a left corner
    std::vector<std::vector<int>> parentsOfWord_;      // terminal -> the A with it as a left corner
    // terminal -> the nonterminals it can begin, ascending; filled for a word when first met.
    // (Sparse: a learned grammar has many nonterminals and words, each word begins few of them.)
    std::vector<std::vector<int>> leftCornerCache_;
    std::vector<char> leftCornerDone_;
    std::vector<char> mark_;  // scratch of the closure, all 0 between uses
    Table predictionIndex_;                            // (nonterminal, word) -> place in predictions_
    std::vector<std::vector<int>> predictions_;

    // The chart of the sentence being parsed.
    std::vector<int> input_;
    int length_ = 0;
    std::vector<std::vector<Item>> sets_;
    // (pos, origin) -> place of the item in its set. Items go only into the set being worked
    // on and the next one, so two tables serve, by the parity of the set; each stays small.
    Table items_[2];
    Table waiting_;  // (set, nonterminal) -> first entry of its waiting list
    std::vector<std::pair<int, int>> waits_;  // item place in the set, next entry (-1 ends)
    int accepted_ = -1;                       // place of the completed start item in the last set
};

}  // namespace grammar
