#include "GrammarConverter.h"

#include "Text.h"

#include <cmath>
#include <ostream>

namespace cfg {

namespace {

const std::string SYMBOL_DELIMITERS = " \t";

bool isPendingLabel(const Grammar& grammar, const std::string& name) {
    const auto found = grammar.labelResolved.find(name);
    return found != grammar.labelResolved.end() && !found->second;
}

// Whether pending / total, as an exact fraction, is at most threshold. Comparing pending with
// the product threshold * total rounds, so the product's rounding error, which fma gives
// exactly, decides the case where the rounded product equals pending.
bool fractionAtMost(long pending, long total, double threshold) {
    const double count = static_cast<double>(pending);
    const double alternatives = static_cast<double>(total);
    const double product = threshold * alternatives;
    if (count != product) return count < product;
    return std::fma(threshold, alternatives, -product) >= 0;
}

}  // namespace

void GrammarConverter::numberWords(const Lexicon& lexicon) {
    for (const std::string& word : lexicon.wordSet) symbolIds.emplace(word, nextId++);
    vertexCount = nextId;
}

void GrammarConverter::convertCategories(const Lexicon& lexicon, Grammar& grammar) {
    for (const std::string& category : lexicon.categorySet) {
        // A category spelled like a word is that word and nothing more.
        if (symbolIds.count(category) != 0) continue;
        const long patternId = nextId++;
        const long classId = nextId++;
        symbolIds.emplace(category, patternId);
        grammar.labelResolved[category] = true;
        tessel::EquivalenceClass& equClass = *tables.addSlotPattern(patternId, classId).equClass;
        const auto words = lexicon.categoryWords.equal_range(category);
        for (auto entry = words.first; entry != words.second; ++entry) {
            const long wordId = symbolIds.at(entry->second);
            equClass.content[wordId] = 1;
            tables.memberIndex.emplace(wordId, classId);
        }
    }
}

bool GrammarConverter::isReady(const std::string& label, const Grammar& grammar) const {
    long total = 0;
    long pending = 0;
    const auto alternatives = grammar.grammarRules.equal_range(label);
    for (auto alternative = alternatives.first; alternative != alternatives.second; ++alternative) {
        ++total;
        Text symbols;
        symbols.init(alternative->second, SYMBOL_DELIMITERS);
        for (const std::string& symbol : symbols.tokens)
            if (isPendingLabel(grammar, symbol)) ++pending;
    }
    return total == 0 || fractionAtMost(pending, total, threshold);
}

void GrammarConverter::resolveLabels(Grammar& grammar, std::ostream& console) {
    threshold = 0.0;
    for (int pass = 1;; ++pass) {
        bool metPending = false;
        bool converted = false;
        for (const auto& entry : grammar.labelResolved) {
            if (entry.second) continue;
            metPending = true;
            if (!isReady(entry.first, grammar)) continue;
            conversions.push_back({entry.first, pass});
            convertLabel(entry.first, grammar, console);
            converted = true;
        }
        if (!metPending) return;
        if (!converted) threshold += 0.1;
    }
}

void GrammarConverter::convertLabel(const std::string& label, Grammar& grammar, std::ostream& console) {
    const long patternId = nextId++;
    // An id reserved for the label by an earlier reference, or the id of a word of the same
    // name, becomes the id of its class.
    long classId;
    const auto known = symbolIds.find(label);
    if (known != symbolIds.end()) {
        classId = known->second;
    } else {
        classId = nextId++;
        symbolIds.emplace(label, classId);
    }
    const PatternTables::SlotPattern labelPattern = tables.addSlotPattern(patternId, classId);
    threshold = 0.0;
    grammar.labelResolved[label] = true;

    bool anyPending = false;
    const auto alternatives = grammar.grammarRules.equal_range(label);
    for (auto alternative = alternatives.first; alternative != alternatives.second; ++alternative) {
        Text symbols;
        symbols.init(alternative->second, SYMBOL_DELIMITERS);
        std::vector<long> sequence;
        long pending = 0;
        for (const std::string& symbol : symbols.tokens) {
            const auto found = symbolIds.find(symbol);
            if (found != symbolIds.end()) {
                sequence.push_back(found->second);
                if (isPendingLabel(grammar, symbol)) ++pending;
                continue;
            }
            // First sight of the name: reserve an id for it. A label not converted yet takes
            // that id for its class later and is not counted as pending here.
            if (grammar.labelResolved.count(symbol) == 0) console << "Error cannot find label " << symbol << std::endl;
            symbolIds.emplace(symbol, nextId);
            sequence.push_back(nextId++);
        }
        const long alternativeId = nextId;
        tessel::Pattern& pattern = tables.addPattern(alternativeId, sequence);
        if (pending > 0) {
            pattern.capacity = -1;
            anyPending = true;
        }
        labelPattern.equClass->content[alternativeId] = 1;
        ++nextId;
    }
    if (anyPending) labelPattern.pattern->capacity = -1;
}

}  // namespace cfg
