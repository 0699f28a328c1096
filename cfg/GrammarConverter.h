// Turns a lexicon and a grammar into element ids and pattern records. Words become vertices from
// id 4 on (0 to 3 are the end vertex and the markers "#", "*", "~"); every category becomes a
// one-slot pattern whose class holds its words; every label becomes a one-slot pattern whose class
// holds one pattern per alternative, the sequence of its symbols' ids.
#pragma once

#include "GrammarInput.h"
#include "PatternTables.h"

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace cfg {

class GrammarConverter {
public:
    // Ids 0 to 3 belong to "<EOL>", "#", "*" and "~".
    static constexpr long FIRST_WORD_ID = 4;

    // Gives the words their ids in byte order; vertexCount follows the last.
    void numberWords(const Lexicon& lexicon);
    // Makes a pattern and a class for every category that is not also spelled as a word, and
    // enters the categories into labelResolved as resolved.
    void convertCategories(const Lexicon& lexicon, Grammar& grammar);
    // Converts every unresolved label, each after the labels its alternatives name where the
    // grammar allows, raising the readiness threshold by 0.1 after every pass that converts
    // nothing, so that labels naming each other are converted too. A symbol that is no word,
    // category or label gets "Error cannot find label SYMBOL" on console at its first use.
    void resolveLabels(Grammar& grammar, std::ostream& console);

    // The labels in the order they were converted, each with the pass (from 1) that converted it.
    struct LabelConversion {
        std::string label;
        int pass;
    };

    std::map<std::string, long> symbolIds;
    long nextId = FIRST_WORD_ID;
    long vertexCount = FIRST_WORD_ID;
    double threshold = 0.0;
    PatternTables tables;
    std::vector<LabelConversion> conversions;

private:
    void convertLabel(const std::string& label, Grammar& grammar, std::ostream& console);
};

}  // namespace cfg
