// A project read as a grammar, ready to parse and sample: one project, or the learners of an
// output of several, which read as one grammar that derives what any learner derives.
#pragma once

#include "EarleyParser.h"
#include "Grammar.h"
#include "Project.h"
#include "ProjectLocation.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace grammar {

struct LoadedGrammar {
    std::vector<Project> projects;  // the project, or each learner's
    std::vector<Grammar> parts;     // each learner's grammar; empty for one project
    Grammar grammar;                // the project's grammar, or the union of the learners'

    bool severalLearners() const { return !parts.empty(); }
};

// Loads a located project (warnings about ids that name nothing go to warnings). Throws
// FatalError.
std::unique_ptr<LoadedGrammar> loadGrammar(const ProjectLocation& where, std::ostream& warnings);

// Parses with a loaded grammar. A sentence is accepted when the grammar (for several learners:
// any learner) derives it. The analysis of a sentence comes from the learner whose analysis has
// the fewest nodes (the first such learner on a tie).
class GrammarParser {
public:
    explicit GrammarParser(const LoadedGrammar& loaded);

    bool accepts(const std::vector<std::string>& words);
    bool parse(const std::vector<std::string>& words, std::vector<Span>& spans);
    // The analysis of parse as a tree; learner receives which learner's grammar the nonterminals
    // are of (1 and up), or 0 for one project.
    bool parseTree(const std::vector<std::string>& words, std::vector<EarleyParser::TreeNode>& tree, int& learner);
    // Which learner gave the last analysis (1 and up; 0 for one project or no analysis).
    int lastLearner() const { return lastLearner_; }
    // An analysis for any sentence, accepted or not: the fewest learned units that cover it, each
    // a pattern (of any learner) or a single word; a word the grammar does not have is a unit of
    // its own. spans receives the span of every pattern node.
    void cover(const std::vector<std::string>& words, std::vector<Span>& spans);
    // The same analysis as a tree: tree[0] stands for the whole sentence, its children are the
    // units (pattern nodes and words), the nonterminals those of coverGrammar().
    void coverTree(const std::vector<std::string>& words, std::vector<EarleyParser::TreeNode>& tree);
    const Grammar& coverGrammar();

private:
    // Words the grammar lacks split a sentence: stretch(begin, words) for each run of known words
    // between them, unknown(position) for each word it lacks, in sentence order.
    void forEachStretch(const std::vector<std::string>& words,
                        const std::function<void(std::size_t, const std::vector<std::string>&)>& stretch,
                        const std::function<void(std::size_t)>& unknown);

    const LoadedGrammar& loaded_;
    std::unique_ptr<Grammar> coverGrammar_;   // made on first use
    std::unique_ptr<EarleyParser> coverer_;
    EarleyParser whole_;
    std::vector<EarleyParser> learners_;
    std::vector<Span> scratch_;
    std::vector<EarleyParser::TreeNode> scratchTree_;
    int lastLearner_ = 0;
};

}  // namespace grammar
