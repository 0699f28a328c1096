/*
 * Loads one project, or each learner's project, and builds its grammar. GrammarParser wraps Earley
 * parsers: one over the whole grammar, and one per learner's part, among which the smallest result
 * wins. The cover analysis builds, on first use, a grammar in which any run of known words is a
 * sequence of units. It splits a sentence at words the grammar lacks, parses each run alone and
 * shifts the results back to sentence positions. scratch_ and scratchTree_ are buffers reused
 * across calls.
 */
#include "LoadedGrammar.h"

#include "GrammarBuilder.h"

namespace grammar {

std::unique_ptr<LoadedGrammar> loadGrammar(const ProjectLocation& where, std::ostream& warnings) {
    auto loaded = std::make_unique<LoadedGrammar>();
    if (where.learners.empty()) {
        loaded->projects.push_back(loadProject(where));
        loaded->grammar = buildGrammar(loaded->projects.back(), warnings);
        return loaded;
    }
    for (const ProjectLocation& learner : where.learners) {
        loaded->projects.push_back(loadProject(learner));
        loaded->parts.push_back(buildGrammar(loaded->projects.back(), warnings));
    }
    // The union serves whole_, while parts is kept for the per-learner parsers.
    loaded->grammar = Grammar::unionOf(loaded->parts);
    return loaded;
}

GrammarParser::GrammarParser(const LoadedGrammar& loaded) : loaded_(loaded), whole_(loaded.grammar) {
    learners_.reserve(loaded.parts.size());
    // Parsers are added in learner order, so index k is learner k + 1.
    for (const Grammar& part : loaded.parts) learners_.emplace_back(part);
}

bool GrammarParser::accepts(const std::vector<std::string>& words) { return whole_.accepts(words); }

bool GrammarParser::parse(const std::vector<std::string>& words, std::vector<Span>& spans) {
    lastLearner_ = 0;
    if (learners_.empty()) return whole_.parse(words, spans);
    spans.clear();
    long best = -1;
    for (std::size_t k = 0; k < learners_.size(); ++k) {
        long nodes = 0;
        if (!learners_[k].parse(words, scratch_, nodes)) continue;
        // Strict < keeps the first learner on a tie in node count.
        if (best < 0 || nodes < best) {
            best = nodes;
            // Copied out because the next learner overwrites scratch_.
            spans = scratch_;
            lastLearner_ = static_cast<int>(k + 1);
        }
    }
    // With no learner accepting, spans stays empty and lastLearner_ stays 0.
    return best >= 0;
}

}  // namespace grammar

namespace grammar {

const Grammar& GrammarParser::coverGrammar() {
    // Built on the first call and reused after. cover and coverTree reach coverer_ only through
    // forEachStretch, which calls this first.
    if (!coverer_) {
        coverGrammar_ = std::make_unique<Grammar>(Grammar::coverOf(loaded_.grammar));
        coverer_ = std::make_unique<EarleyParser>(*coverGrammar_);
    }
    return *coverGrammar_;
}

void GrammarParser::forEachStretch(const std::vector<std::string>& words,
                                   const std::function<void(std::size_t, const std::vector<std::string>&)>& stretch,
                                   const std::function<void(std::size_t)>& unknown) {
    const Grammar& g = coverGrammar();
    std::vector<std::string> part;
    std::size_t begin = 0;
    // i runs to words.size() inclusive so the last run is flushed. For "a x b c" with x unknown:
    // stretch(0, [a]), unknown(1), stretch(2, [b, c]).
    for (std::size_t i = 0; i <= words.size(); ++i) {
        if (i < words.size() && g.findTerminal(words[i]) >= 0) continue;
        if (i > begin) {
            part.assign(words.begin() + static_cast<long>(begin), words.begin() + static_cast<long>(i));
            stretch(begin, part);
        }
        if (i < words.size()) unknown(i);
        begin = i + 1;
    }
}

void GrammarParser::coverTree(const std::vector<std::string>& words, std::vector<EarleyParser::TreeNode>& tree) {
    tree.assign(1, EarleyParser::TreeNode{});
    tree[0].nonterminal = coverGrammar().start;
    tree[0].end = static_cast<int>(words.size());
    // Each stretch's nodes go behind those so far; its root is left out, its units join the root.
    auto stretch = [&](std::size_t begin, const std::vector<std::string>& part) {
        if (!coverer_->coverTree(part, scratchTree_)) return;
        // Stretch node k (k >= 1) lands at tree index k + offset, as its root is dropped. A
        // negative child is a word, -(position + 1), so subtracting shift moves it to the
        // sentence: word 0 of a stretch at 5 goes from -1 to -6.
        const int offset = static_cast<int>(tree.size()) - 1;
        const int shift = static_cast<int>(begin);
        auto moved = [&](int child) { return child < 0 ? child - shift : child + offset; };
        for (std::size_t k = 1; k < scratchTree_.size(); ++k) {
            EarleyParser::TreeNode n = scratchTree_[k];
            n.begin += shift;
            n.end += shift;
            for (int& c : n.children) c = moved(c);
            tree.push_back(std::move(n));
        }
        for (const int c : scratchTree_[0].children) tree[0].children.push_back(moved(c));
    };
    // A word the grammar lacks becomes a direct child of the root.
    forEachStretch(words, stretch, [&](std::size_t i) { tree[0].children.push_back(-static_cast<int>(i) - 1); });
}

void GrammarParser::cover(const std::vector<std::string>& words, std::vector<Span>& spans) {
    spans.clear();
    long units = 0;
    auto stretch = [&](std::size_t begin, const std::vector<std::string>& part) {
        if (!coverer_->cover(part, scratch_, units)) return;
        // Stretch spans are shifted by the stretch's start to sentence positions.
        for (const Span& s : scratch_) spans.push_back({s.begin + static_cast<int>(begin), s.end + static_cast<int>(begin)});
    };
    forEachStretch(words, stretch, [](std::size_t) {});
}

bool GrammarParser::parseTree(const std::vector<std::string>& words, std::vector<EarleyParser::TreeNode>& tree,
                              int& learner) {
    learner = 0;
    if (learners_.empty()) return whole_.parseTree(words, tree);
    tree.clear();
    bool found = false;
    for (std::size_t k = 0; k < learners_.size(); ++k) {
        if (!learners_[k].parseTree(words, scratchTree_)) continue;
        // Fewest nodes means the smallest tree, with the first learner kept on a tie. swap keeps
        // the winner and gives the old tree to scratchTree_ for reuse.
        if (!found || scratchTree_.size() < tree.size()) {
            tree.swap(scratchTree_);
            learner = static_cast<int>(k + 1);
            found = true;
        }
    }
    return found;
}

}  // namespace grammar
