/*
 * Builder turns a project's pattern store and trails into a Grammar in passes. First every pattern
 * and class gets a nonterminal, so an id resolves whatever order it is met in. Then each trail
 * becomes a start alternative and each pattern one rule, and last each class gets one alternative
 * per member. append resolves an element id as a pattern, then a class, then a word, and reports
 * an unknown id once through warn. build moves g_ out, so a Builder yields one grammar.
 */
#include "GrammarBuilder.h"

#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <unordered_map>

namespace grammar {

namespace {

class Builder {
public:
    Builder(const Project& project, std::ostream& warnings) : project_(project), warnings_(warnings) {}

    Grammar build() {
        g_.start = g_.addNonterminal(Nonterminal::Kind::Start, 0);
        const tessel::Patterns& store = *project_.store;
        // Every pattern and class gets its nonterminal first, so that ids resolve in any order.
        // A class is found by id from an element, and by its object from a slot.
        for (const auto& [id, p] : store.byId)
            if (!patterns_.count(id)) patterns_[id] = g_.addNonterminal(Nonterminal::Kind::Pattern, id);
        // Copying into std::map walks the classes in id order, so their nonterminal numbers follow
        // the ids.
        const std::map<long, const tessel::EquivalenceClass*> classes(store.classes.begin(), store.classes.end());
        for (const auto& [id, c] : classes)
            if (!patterns_.count(id)) classIds_[id] = classNonterminal(c);
        // Classes reached only through a pattern's slots also get nonterminals here.
        for (const auto& [id, p] : store.byId)
            for (const tessel::EquivalenceClass* c : p->equClasses)
                if (c) classNonterminal(c);

        for (const auto& trail : project_.trails) {
            std::vector<Symbol> symbols;
            bool defined = true;
            // append comes before && so it runs for every element, and every unknown id is
            // reported even after the first failure.
            for (const long v : trail) defined = append(v, symbols, "a trail") && defined;
            // One unknown id drops the whole trail. A trail of only markers gives an empty
            // alternative, which makes the start nullable.
            if (defined) g_.addRule(g_.start, symbols);
        }
        std::set<long> built;
        for (const auto& [id, p] : store.byId) {
            if (!built.insert(id).second) continue;  // the first pattern of an id is the one found
            std::vector<Symbol> symbols;
            bool defined = true;
            // A 0 in the sequence marks a slot; slot counts them to pick the matching class.
            std::size_t slot = 0;
            for (const long element : p->sequence) {
                if (element != 0) {
                    defined = append(element, symbols, "pattern " + std::to_string(id)) && defined;
                    continue;
                }
                const tessel::EquivalenceClass* c = slot < p->equClasses.size() ? p->equClasses[slot] : nullptr;
                ++slot;
                if (!c) {
                    // slot was already incremented, so the slot number shown counts from 1.
                    warn("pattern " + std::to_string(id) + " has no class for its slot " + std::to_string(slot));
                    defined = false;
                    continue;
                }
                symbols.push_back(classNonterminal(c));
            }
            if (defined) g_.addRule(patterns_.at(id), symbols);
        }
        // append creates no classes, so classOrder_ does not grow while it is walked here.
        for (const auto& [c, nonterminal] : classOrder_) {
            for (const auto& member : c->content) {
                std::vector<Symbol> symbols;
                // An unknown member drops only its own alternative.
                if (append(member.first, symbols, "class " + std::to_string(c->id))) g_.addRule(nonterminal, symbols);
            }
        }
        g_.analyse();
        return std::move(g_);
    }

private:
    // Appends what the element id stands for; false when it names nothing.
    bool append(long element, std::vector<Symbol>& symbols, const std::string& where) {
        if (const auto p = patterns_.find(element); p != patterns_.end()) {
            symbols.push_back(p->second);
            return true;
        }
        if (const auto c = classIds_.find(element); c != classIds_.end()) {
            symbols.push_back(c->second);
            return true;
        }
        if (const std::string* word = project_.word(element)) {
            // A marker still counts as resolved but adds no symbol.
            if (!isMarker(*word)) symbols.push_back(terminalSymbol(g_.terminal(*word)));
            return true;
        }
        // unknown_ keeps each unknown id to one warning.
        if (unknown_.insert(element).second)
            warn("id " + std::to_string(element) + " (in " + where + ") names no pattern, class or word; it never matches");
        return false;
    }

    void warn(const std::string& what) {
        // The patterns file is named when set, else the graph file.
        const std::string& file = project_.where.patterns.empty() ? project_.where.graph : project_.where.patterns;
        warnings_ << "Warning: " << file << ": " << what << std::endl;
    }

    const Project& project_;
    std::ostream& warnings_;
    Grammar g_;
    // The class's nonterminal, made on first sight.
    int classNonterminal(const tessel::EquivalenceClass* c) {
        const auto found = classes_.find(c);
        if (found != classes_.end()) return found->second;
        const int nonterminal = g_.addNonterminal(Nonterminal::Kind::Class, c->id);
        classes_.emplace(c, nonterminal);
        classOrder_.emplace_back(c, nonterminal);
        return nonterminal;
    }

    std::unordered_map<long, int> patterns_;
    std::unordered_map<long, int> classIds_;  // element id -> class nonterminal
    std::unordered_map<const tessel::EquivalenceClass*, int> classes_;
    std::vector<std::pair<const tessel::EquivalenceClass*, int>> classOrder_;
    std::set<long> unknown_;
};

}  // namespace

Grammar buildGrammar(const Project& project, std::ostream& warnings) { return Builder(project, warnings).build(); }

}  // namespace grammar
