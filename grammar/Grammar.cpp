#include "Grammar.h"

namespace grammar {

int Grammar::addNonterminal(Nonterminal::Kind kind, long id) {
    Nonterminal n;
    n.kind = kind;
    n.id = id;
    nonterminals.push_back(n);
    alternatives_.emplace_back();
    return static_cast<int>(nonterminals.size()) - 1;
}

void Grammar::addRule(int lhs, const std::vector<Symbol>& symbols) {
    if (!alternatives_[static_cast<std::size_t>(lhs)].insert(symbols).second) return;
    Rule r;
    r.lhs = lhs;
    r.begin = static_cast<int>(rhs.size());
    rhs.insert(rhs.end(), symbols.begin(), symbols.end());
    r.end = static_cast<int>(rhs.size());
    nonterminals[static_cast<std::size_t>(lhs)].rules.push_back(static_cast<int>(rules.size()));
    rules.push_back(r);
}

int Grammar::terminal(const std::string& word) {
    const auto found = wordIndex_.find(word);
    if (found != wordIndex_.end()) return found->second;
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
    const std::size_t n = nonterminals.size();
    nullable.assign(n, 0);
    productive.assign(n, 0);
    // Both are least fixed points; rules are revisited until nothing changes. Grammars here are
    // small next to the work of parsing, so the plain iteration does.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Rule& r : rules) {
            const auto lhs = static_cast<std::size_t>(r.lhs);
            if (nullable[lhs] && productive[lhs]) continue;
            bool allNullable = true, allProductive = true;
            for (int k = r.begin; k < r.end; ++k) {
                const Symbol s = rhs[static_cast<std::size_t>(k)];
                if (isTerminal(s)) {
                    allNullable = false;
                    continue;
                }
                allNullable = allNullable && nullable[static_cast<std::size_t>(s)];
                allProductive = allProductive && productive[static_cast<std::size_t>(s)];
            }
            if (allNullable && !nullable[lhs]) nullable[lhs] = 1, changed = true;
            if (allProductive && !productive[lhs]) productive[lhs] = 1, changed = true;
        }
    }
}

std::string Grammar::name(int nonterminal) const {
    const Nonterminal& n = nonterminals[static_cast<std::size_t>(nonterminal)];
    switch (n.kind) {
        case Nonterminal::Kind::Start: return "START";
        case Nonterminal::Kind::Pattern: return "P" + std::to_string(n.id);
        case Nonterminal::Kind::Class: break;
    }
    return "E" + std::to_string(n.id);
}

}  // namespace grammar
