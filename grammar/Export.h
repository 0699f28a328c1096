// A project's store and grammar in other notations: JSON, the rule notation that NLTK's
// CFG.fromstring reads, and Graphviz DOT pattern trees.
#pragma once

#include "Grammar.h"
#include "Project.h"

#include <iosfwd>

namespace grammar {

// The store: patterns (sequences as ids and spelled), classes with their members, the start
// alternatives, with ids, significance and counts.
void exportJson(const Project& project, std::ostream& out);
// The learners of an output of several: {"learners": [{"learner": k, "directory": ..., and the
// members above}, ...]}.
void exportJson(const std::vector<Project>& learners, std::ostream& out);

// The grammar, START first so that it is the start symbol: "LHS -> 'word' P12 | E7". Rules that
// no sentence can use are kept; a nonterminal with no rule is simply never rewritten (a START
// without alternatives is written as "START -> NOTHING", which derives nothing). Throws
// FatalError for a word that the notation cannot quote (one holding both kinds of quote).
void exportCfg(const Grammar& grammar, std::ostream& out);

// The pattern trees: each pattern a box over its elements in order, each class an ellipse over
// its members, words as plain text. With a pattern id, only what lies below that pattern; an id
// that is no pattern throws FatalError.
void exportDot(const Project& project, std::ostream& out, long patternId = 0);
// The learners of an output of several, each in a box of its own, their node names prefixed with
// "L<k>_". With a pattern id, the learners that have that pattern; none of them having it throws.
void exportDot(const std::vector<Project>& learners, std::ostream& out, long patternId = 0);

}  // namespace grammar
