// The converter's two inputs: a lexicon that gives each word a category, one pair per line, and a
// grammar of rule blocks (a label line, then one alternative per line), read into the tables that
// the conversion works from.
#pragma once

#include <iosfwd>
#include <map>
#include <set>
#include <string>

namespace cfg {

struct Lexicon {
    std::set<std::string> wordSet;
    std::set<std::string> categorySet;
    // Category to word, one entry per lexicon line, in file order within a category.
    std::multimap<std::string, std::string> categoryWords;
};

struct Grammar {
    // Label to alternative (the whole line as read), in file order within a label.
    std::multimap<std::string, std::string> grammarRules;
    // Every name that can be resolved: the categories (entered resolved by the conversion) and
    // the labels (entered unresolved by the reader).
    std::map<std::string, bool> labelResolved;
};

// Both readers use only lines ended by a line feed; a carriage return stays part of its line.
// A line they cannot use is skipped with a warning "Warning: FILE:LINE: ..." on warnings; so is
// an unterminated last line, which is not read.

// Fills the lexicon from lines of a word and a category separated by blanks or tabs; further
// fields are ignored.
void readLexicon(std::istream& in, const std::string& file, Lexicon& lexicon, std::ostream& warnings);

// Fills the grammar from blocks separated by lines of length zero. A label line is split at
// blanks only and its first token is the label; each further line is an alternative.
void readGrammar(std::istream& in, const std::string& file, Grammar& grammar, std::ostream& warnings);

}  // namespace cfg
