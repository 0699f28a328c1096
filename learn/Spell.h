// Patterns spelled in words: nested patterns in brackets, equivalence classes as braces of their
// alternatives, so that a learned pattern reads without looking its ids up.
#pragma once

#include "patterns/PatternAcquisition.h"

#include <iosfwd>
#include <string>

namespace learn {

// One element: a word as itself, a pattern as "[ ... ]", a class as "{ a | b }". Below the depth
// limit, and for an id that is none of these, the report's text of the id (P123, E45).
std::string spellElement(const PatternAcquisition& project, long id, int depth = 0);

// A pattern's sequence, its slots spelled by the classes that fill them.
std::string spellPattern(const PatternAcquisition& project, const PatternAcquisition::Pattern& pattern, int depth = 0);

// One line per pattern of the store in ascending id: "P<id>", a tab, the pattern spelled.
void writePatternList(const PatternAcquisition& project, std::ostream& out);

}  // namespace learn
