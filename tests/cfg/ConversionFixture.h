// Runs the readers and the conversion on lexicon and grammar texts, and describes the records
// made in a compact text form that tests compare against.
#pragma once

#include "GrammarConverter.h"
#include "GrammarInput.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

struct Conversion {
    Conversion(const std::string& lexiconText, const std::string& grammarText) {
        std::istringstream lexiconIn(lexiconText), grammarIn(grammarText);
        cfg::readLexicon(lexiconIn, "lex.txt", lexicon, warnings);
        converter.numberWords(lexicon);
        converter.convertCategories(lexicon, grammar);
        cfg::readGrammar(grammarIn, "g.txt", grammar, warnings);
        converter.resolveLabels(grammar, console);
    }

    cfg::Lexicon lexicon;
    cfg::Grammar grammar;
    cfg::GrammarConverter converter;
    std::ostringstream console;
    std::ostringstream warnings;
};

// One line per pattern in ascending id: "id (sequence)", then for a one-slot pattern its class as
// "class id {members in ascending order}", and "capacity -1" where set.
inline std::vector<std::string> describe(const cfg::PatternTables& tables) {
    std::vector<std::string> lines;
    for (const auto& entry : tables.byId) {
        const tessel::Pattern& pattern = *entry.second;
        std::ostringstream line;
        line << pattern.id << " (";
        for (std::size_t i = 0; i < pattern.sequence.size(); ++i) line << (i ? " " : "") << pattern.sequence[i];
        line << ")";
        for (const tessel::EquivalenceClass* equClass : pattern.equClasses) {
            std::vector<long> members;
            for (const auto& member : equClass->content) members.push_back(member.first);
            std::sort(members.begin(), members.end());
            line << " class " << equClass->id << " {";
            for (std::size_t i = 0; i < members.size(); ++i) line << (i ? " " : "") << members[i];
            line << "}";
        }
        if (pattern.capacity != 0) line << " capacity " << pattern.capacity;
        lines.push_back(line.str());
    }
    return lines;
}
