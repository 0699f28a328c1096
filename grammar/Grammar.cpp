/*
 * Builds and analyses grammars kept as flat arrays: each rule's right-hand side is a slice of the
 * shared rhs vector, terminals are interned words, and a per-nonterminal set drops repeated
 * alternatives. analyse finds which nonterminals are nullable and productive. unionOf and coverOf
 * build new grammars from existing ones by renumbering or adding rules, then analyse them.
 * nonterminals and alternatives_ grow together so they stay the same length.
 */
#include "Grammar.h"

namespace grammar {

int Grammar::addNonterminal(Nonterminal::Kind kind, long id) {
    Nonterminal n;
    n.kind = kind;
    n.id = id;
    nonterminals.push_back(n);
    // addRule indexes alternatives_ by lhs, so it must grow with nonterminals.
    alternatives_.emplace_back();
    return static_cast<int>(nonterminals.size()) - 1;
}

void Grammar::addRule(int lhs, const std::vector<Symbol>& symbols) {
    // A repeated alternative is rejected by the set, and nothing else changes.
    if (!alternatives_[static_cast<std::size_t>(lhs)].insert(symbols).second) return;
    Rule r;
    r.lhs = lhs;
    r.begin = static_cast<int>(rhs.size());
    rhs.insert(rhs.end(), symbols.begin(), symbols.end());
    r.end = static_cast<int>(rhs.size());
    // The rule's index is rules.size() before the push, and the nonterminal lists its rules in
    // insertion order.
    nonterminals[static_cast<std::size_t>(lhs)].rules.push_back(static_cast<int>(rules.size()));
    rules.push_back(r);
}

int Grammar::terminal(const std::string& word) {
    const auto found = wordIndex_.find(word);
    if (found != wordIndex_.end()) return found->second;
    // Terminal indices are dense from 0 in first-use order.
    const int t = static_cast<int>(terminals.size());
    terminals.push_back(word);
    wordIndex_.emplace(word, t);
    return t;
}

int Grammar::findTerminal(const std::string& word) const {
    const auto found = wordIndex_.find(word);
    return found == wordIndex_.end() ? -1 : found->second;
}

void Grammar::analyse() {
    // Both are least fixed points, found with a worklist so that a long chain of rules (a deeply
    // nested store) costs time in proportion to the size of the grammar: every rule waits for its
    // nonterminal occurrences, and a nonterminal that becomes nullable or productive lets the
    // rules that use it wait for one fewer.
    const std::size_t n = nonterminals.size();
    nullable.assign(n, 0);
    productive.assign(n, 0);

    // The rules that use each nonterminal, once per occurrence, grouped by nonterminal.
    std::vector<int> firstUse(n + 1, 0);
    for (const Symbol s : rhs)
        if (!isTerminal(s)) ++firstUse[static_cast<std::size_t>(s) + 1];
    for (std::size_t k = 1; k <= n; ++k) firstUse[k] += firstUse[k - 1];
    std::vector<int> uses(static_cast<std::size_t>(firstUse[n]));
    // A write cursor per nonterminal, starting at its block's start.
    std::vector<int> next(firstUse.begin(), firstUse.end() - 1);

    // Per rule, the occurrences not yet known productive (nullable); -1: never nullable, as it
    // holds a terminal.
    std::vector<int> waitProductive(rules.size(), 0), waitNullable(rules.size(), 0);
    std::vector<int> newlyProductive, newlyNullable;
    auto makeProductive = [&](int a) {
        if (!productive[static_cast<std::size_t>(a)]) productive[static_cast<std::size_t>(a)] = 1, newlyProductive.push_back(a);
    };
    auto makeNullable = [&](int a) {
        if (!nullable[static_cast<std::size_t>(a)]) nullable[static_cast<std::size_t>(a)] = 1, newlyNullable.push_back(a);
    };
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule& r = rules[i];
        bool terminal = false;
        for (int k = r.begin; k < r.end; ++k) {
            const Symbol s = rhs[static_cast<std::size_t>(k)];
            if (isTerminal(s)) {
                terminal = true;
                continue;
            }
            // A rule that uses one nonterminal twice appears twice in its block, so it is counted
            // down twice, matching its wait count.
            uses[static_cast<std::size_t>(next[static_cast<std::size_t>(s)]++)] = static_cast<int>(i);
            ++waitProductive[i];
        }
        // A nullable rule needs every symbol nullable, so a terminal rules it out for good; the
        // guard on the nullable pass keeps -1 from being counted down.
        waitNullable[i] = terminal ? -1 : waitProductive[i];
        // A rule without nonterminals settles its lhs at once; an empty rule makes it both
        // productive and nullable.
        if (waitProductive[i] == 0) makeProductive(r.lhs);
        if (waitNullable[i] == 0) makeNullable(r.lhs);
    }
    // The flag checks in makeProductive and makeNullable let each nonterminal enter each list at
    // most once, so each occurrence is visited at most once per property.
    while (!newlyProductive.empty() || !newlyNullable.empty()) {
        if (!newlyProductive.empty()) {
            const auto a = static_cast<std::size_t>(newlyProductive.back());
            newlyProductive.pop_back();
            for (int u = firstUse[a]; u < firstUse[a + 1]; ++u) {
                const auto i = static_cast<std::size_t>(uses[static_cast<std::size_t>(u)]);
                if (--waitProductive[i] == 0) makeProductive(rules[i].lhs);
            }
        } else {
            const auto a = static_cast<std::size_t>(newlyNullable.back());
            newlyNullable.pop_back();
            for (int u = firstUse[a]; u < firstUse[a + 1]; ++u) {
                const auto i = static_cast<std::size_t>(uses[static_cast<std::size_t>(u)]);
                if (waitNullable[i] > 0 && --waitNullable[i] == 0) makeNullable(rules[i].lhs);
            }
        }
    }
}

std::string Grammar::name(int nonterminal) const {
    const Nonterminal& n = nonterminals[static_cast<std::size_t>(nonterminal)];
    const std::string learner = n.learner > 0 ? "L" + std::to_string(n.learner) + "_" : std::string();
    switch (n.kind) {
        case Nonterminal::Kind::Start: return learner + "START";
        case Nonterminal::Kind::Pattern: return learner + "P" + std::to_string(n.id);
        case Nonterminal::Kind::Class: break;
    }
    // Class falls out of the switch and is named here.
    return learner + "E" + std::to_string(n.id);
}

Grammar Grammar::coverOf(const Grammar& g) {
    // The copy keeps g's indices, so g's pattern nonterminals keep their numbers in c. g's old
    // start symbol stays but is no longer the start.
    Grammar c = g;
    const int units = c.addNonterminal(Nonterminal::Kind::Class, 0);
    const int unit = c.addNonterminal(Nonterminal::Kind::Class, 0);
    c.start = c.addNonterminal(Nonterminal::Kind::Start, 0);
    c.addRule(c.start, {units});
    c.addRule(units, {units, unit});
    c.addRule(units, {unit});
    for (int n = 0; n < static_cast<int>(g.nonterminals.size()); ++n)
        if (g.nonterminals[static_cast<std::size_t>(n)].kind == Nonterminal::Kind::Pattern) c.addRule(unit, {n});
    // With patterns P5 and words a and b, unit -> P5 | a | b and units -> units unit | unit, so "b
    // a" derives as two units.
    for (int t = 0; t < static_cast<int>(g.terminals.size()); ++t) c.addRule(unit, {terminalSymbol(t)});
    c.analyse();
    return c;
}

Grammar Grammar::unionOf(const std::vector<Grammar>& parts) {
    Grammar g;
    g.start = g.addNonterminal(Nonterminal::Kind::Start, 0);
    std::vector<Symbol> symbols;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Grammar& part = parts[k];
        // The part's nonterminals keep their order, after those of the parts before it.
        const int offset = static_cast<int>(g.nonterminals.size());
        for (const Nonterminal& n : part.nonterminals) {
            const int a = g.addNonterminal(n.kind, n.id);
            g.nonterminals[static_cast<std::size_t>(a)].learner = static_cast<int>(k + 1);
        }
        std::vector<int> terminals(part.terminals.size());
        // Each word is interned again, so a word shared by several parts becomes one terminal of
        // the union.
        for (std::size_t t = 0; t < part.terminals.size(); ++t) terminals[t] = g.terminal(part.terminals[t]);
        for (const Rule& r : part.rules) {
            symbols.clear();
            for (int i = r.begin; i < r.end; ++i) {
                const Symbol s = part.rhs[static_cast<std::size_t>(i)];
                symbols.push_back(isTerminal(s) ? terminalSymbol(terminals[static_cast<std::size_t>(terminalOf(s))])
                                                : s + offset);
            }
            g.addRule(r.lhs + offset, symbols);
        }
        // The part's start symbol becomes one alternative of the union's start.
        g.addRule(g.start, {part.start + offset});
    }
    g.analyse();
    return g;
}

}  // namespace grammar
