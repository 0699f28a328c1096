/*
 * Generates random sentences by expanding the start symbol with an explicit stack of frames
 * instead of recursion. The constructor checks its inputs, then keeps for each nonterminal only
 * the rules whose every right-hand symbol is a terminal or a productive nonterminal, so any rule
 * picked can still finish. derive builds one derivation left to right, collecting words and
 * optional pattern spans, and gives up past the depth or node bound; sentence repeats derive until
 * one succeeds. below supplies the uniform index that picks each rule.
 */
#include "Generator.h"

#include "util/FatalError.h"

namespace grammar {

Generator::Generator(const Grammar& grammar, std::uint64_t seed, int maxDepth, const std::string& projectName)
    : g_(grammar), random_(seed), maxDepth_(maxDepth), projectName_(projectName) {
    if (maxDepth_ < 1) throw tessel::FatalError("Error: --max-depth must be at least 1");
    if (!g_.productive[static_cast<std::size_t>(g_.start)])
        throw tessel::FatalError("Error: " + projectName + ": the grammar derives no sentence (no trail reads as one)");
    choices_.resize(g_.nonterminals.size());
    // Each productive nonterminal has at least one rule whose symbols are all productive, so its
    // list here is non-empty. Chosen rules only ever name productive nonterminals, and the start
    // symbol is productive, so open never meets an empty list.
    for (std::size_t a = 0; a < g_.nonterminals.size(); ++a)
        for (const int r : g_.nonterminals[a].rules) {
            const Rule& rule = g_.rules[static_cast<std::size_t>(r)];
            bool ok = true;
            for (int k = rule.begin; k < rule.end && ok; ++k) {
                const Symbol s = g_.rhs[static_cast<std::size_t>(k)];
                ok = isTerminal(s) || g_.productive[static_cast<std::size_t>(s)];
            }
            if (ok) choices_[a].push_back(r);
        }
}

std::size_t Generator::below(std::size_t n) {
    // Rejection keeps the choice uniform and the same on every platform, which the standard
    // distributions do not promise.
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    // limit is the largest multiple of range not above 2^64-1, so x below it falls on every
    // residue equally often. For range 10, 2^64-1 ends in 5, so the top five values are rejected.
    // n must be above zero.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % range);
    std::uint64_t x;
    do x = random_();
    while (x >= limit);
    return static_cast<std::size_t>(x % range);
}

bool Generator::derive(std::vector<std::string>& words, std::vector<Span>* spans) {
    struct Frame {
        int rule;
        int next;   // place in rhs of the next symbol to expand
        int begin;  // the first word of this node
    };
    words.clear();
    if (spans) spans->clear();
    std::vector<Frame> stack;
    long nodes = 0;
    auto open = [&](int nonterminal) {
        const auto& options = choices_[static_cast<std::size_t>(nonterminal)];
        const int rule = options[below(options.size())];
        // The new frame starts at the rule's first symbol and records the current word count as
        // where the node begins.
        stack.push_back({rule, g_.rules[static_cast<std::size_t>(rule)].begin, static_cast<int>(words.size())});
        ++nodes;
    };
    open(g_.start);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Rule& rule = g_.rules[static_cast<std::size_t>(top.rule)];
        // The node is finished. Only pattern nodes spanning two or more words are recorded, and a
        // child is recorded before its parent.
        if (top.next == rule.end) {
            const int end = static_cast<int>(words.size());
            if (spans && g_.nonterminals[static_cast<std::size_t>(rule.lhs)].kind == Nonterminal::Kind::Pattern &&
                end - top.begin >= 2)
                spans->push_back({top.begin, end});
            stack.pop_back();
            continue;
        }
        // The cursor advances before open may push a child, because push_back can reallocate the
        // stack and leave top dangling.
        const Symbol s = g_.rhs[static_cast<std::size_t>(top.next++)];
        if (isTerminal(s)) {
            words.push_back(g_.terminals[static_cast<std::size_t>(terminalOf(s))]);
            continue;
        }
        // Depth is checked only before opening a child, so with a bound of 1 any rule that holds a
        // nonterminal fails. A failed try leaves partial words, which the next derive clears.
        if (static_cast<int>(stack.size()) >= maxDepth_ || nodes >= kMaxNodes) return false;
        open(s);
    }
    return true;
}

std::vector<std::string> Generator::sentence(std::vector<Span>* spans) {
    std::vector<std::string> words;
    for (long tries = 0; tries < kMaxTriesPerSentence; ++tries) {
        if (derive(words, spans)) return words;
        ++retries_;
    }
    throw tessel::FatalError("Error: " + projectName_ + ": no derivation within " + std::to_string(maxDepth_) +
                             " levels in " + std::to_string(kMaxTriesPerSentence) +
                             " tries; the grammar recurses (nearly) without end; raise --max-depth");
}

}  // namespace grammar
