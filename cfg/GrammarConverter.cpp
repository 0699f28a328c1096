#include "GrammarConverter.h"

#include "Text.h"

#include <cmath>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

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

namespace {

// The thresholds of the passes that convert nothing: 0.0, then 0.1 added again and again in double
// arithmetic. Every 64th value is kept, so that the table stays small however high it climbs.
class ThresholdSteps {
public:
    double at(long step) {
        extendTo(step / kEvery);
        double t = kept_[static_cast<std::size_t>(step / kEvery)];
        for (long k = step % kEvery; k > 0; --k) t += 0.1;
        return t;
    }

    // The first step, from 1 on, whose threshold the fraction pending / total does not exceed.
    long firstReady(long pending, long total) {
        std::size_t block = 1;
        while (true) {
            extendTo(static_cast<long>(block));
            if (fractionAtMost(pending, total, kept_[block])) break;
            block *= 2;
        }
        // The first kept value that suffices, by bisection, then the steps before it one by one.
        std::size_t low = block / 2, high = block;  // kept_[low] does not suffice (or low is 0)
        while (high - low > 1) {
            const std::size_t middle = low + (high - low) / 2;
            (fractionAtMost(pending, total, kept_[middle]) ? high : low) = middle;
        }
        long step = static_cast<long>(low) * kEvery;
        double t = kept_[low];
        do {
            t += 0.1;
            ++step;
        } while (!fractionAtMost(pending, total, t));
        return step;
    }

private:
    static constexpr long kEvery = 64;

    void extendTo(long block) {
        while (static_cast<long>(kept_.size()) <= block) {
            double t = kept_.back();
            for (long k = 0; k < kEvery; ++k) t += 0.1;
            kept_.push_back(t);
        }
    }

    std::vector<double> kept_{0.0};
};

}  // namespace

// The passes over the unresolved labels are not made one by one: a pass at threshold 0.0 converts,
// in name order, the labels without pending references (also those that an earlier conversion of
// the same pass freed and that come later in the order), and passes that convert nothing only
// raise the threshold until the first label, in the order of the step that makes it ready and
// then of name, is ready. Counting the pending references once and keeping them up to date as
// labels are converted makes the whole resolution take time n log n in the size of the grammar,
// where passes made one by one may take time quadratic in it (a chain of labels each naming the
// next converts one label per pass).
void GrammarConverter::resolveLabels(Grammar& grammar, std::ostream& console) {
    threshold = 0.0;
    // The unresolved labels, numbered in name order.
    std::vector<std::string> names;
    std::map<std::string, long> numberOf;
    for (const auto& [name, resolved] : grammar.labelResolved)
        if (!resolved) {
            numberOf.emplace_hint(numberOf.end(), name, static_cast<long>(names.size()));
            names.push_back(name);
        }
    const std::size_t count = names.size();

    // Per label: its alternatives, its references to unresolved labels (a repeated token counts
    // each time, the label's own name too), and for each label the labels that name it, once per
    // reference.
    std::vector<long> total(count, 0), pending(count, 0);
    std::vector<std::vector<long>> namedBy(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto alternatives = grammar.grammarRules.equal_range(names[i]);
        for (auto alternative = alternatives.first; alternative != alternatives.second; ++alternative) {
            ++total[i];
            Text symbols;
            symbols.init(alternative->second, SYMBOL_DELIMITERS);
            for (const std::string& symbol : symbols.tokens) {
                const auto found = numberOf.find(symbol);
                if (found == numberOf.end()) continue;
                ++pending[i];
                namedBy[static_cast<std::size_t>(found->second)].push_back(static_cast<long>(i));
            }
        }
    }

    ThresholdSteps steps;
    std::set<long> ready;                      // ready at threshold 0.0, in name order
    std::set<std::pair<long, long>> waiting;  // (step that makes it ready, label) for the others
    std::vector<long> stepOf(count, 0);
    std::vector<bool> done(count, false);
    auto place = [&](long i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (total[at] == 0 || pending[at] == 0) {
            ready.insert(i);
        } else {
            stepOf[at] = steps.firstReady(pending[at], total[at]);
            waiting.emplace(stepOf[at], i);
        }
    };
    for (std::size_t i = 0; i < count; ++i) place(static_cast<long>(i));

    int pass = 1;
    auto convert = [&](long i) {
        const std::size_t at = static_cast<std::size_t>(i);
        done[at] = true;
        conversions.push_back({names[at], pass});
        convertLabel(names[at], grammar, console);
        for (long j : namedBy[at]) {
            const std::size_t other = static_cast<std::size_t>(j);
            if (done[other]) continue;
            if (total[other] > 0 && pending[other] > 0) waiting.erase({stepOf[other], j});
            --pending[other];
            place(j);
        }
    };
    // The rest of a pass at threshold 0.0, after the label at cursor.
    auto sweep = [&](long cursor) {
        bool converted = false;
        for (auto next = ready.upper_bound(cursor); next != ready.end(); next = ready.upper_bound(cursor)) {
            cursor = *next;
            ready.erase(next);
            convert(cursor);
            converted = true;
        }
        return converted;
    };

    while (!ready.empty() || !waiting.empty()) {
        if (!sweep(-1)) {
            // Passes at 0.1, 0.2, ... convert nothing until the step that makes the first label ready.
            const auto [step, first] = *waiting.begin();
            waiting.erase(waiting.begin());
            pass += static_cast<int>(step);
            threshold = steps.at(step);
            convert(first);
            sweep(first);
        }
        ++pass;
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
