// The text files of a converted project: the index file (the lexicon with its ids) and the graph
// file, whose nine trails each pass once through the start label "SIGMA".
#pragma once

#include "GrammarConverter.h"

#include <iosfwd>

namespace cfg {

// "<EOL> 0", "# 1", "* 2", "~ 3", then every word with its id, in ascending id.
void writeIndexFile(std::ostream& out, const GrammarConverter& converter);

// The header (n is the vertex count) and, when "SIGMA" has an id, for trails 1 to 9 an edge from
// "*" to SIGMA and one from SIGMA to the end vertex. Returns false when SIGMA has no id: the file
// then holds the header only.
bool writeGraphFile(std::ostream& out, const GrammarConverter& converter);

}  // namespace cfg
