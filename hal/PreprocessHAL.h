// Corpus preprocessing: counts the tokens of a corpus, writes the project's lexicon (index file)
// and writes the graph file in which every sentence is a trail of numbered edges.
#pragma once

#include "WordTable.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace HAL {

class PreprocessHAL {
public:
    PreprocessHAL() = default;

    // Run mode: index file project + ".idx", then graph file project + ".grp".
    void run(const std::string& corpusFile, const std::string& project);
    // Incremental mode: extends the base index with the corpus's new words, writes the new
    // corpus's graph to "graph.dat", and saves the project's patterns renumbered past the new
    // words under the name "out".
    void incrimental(const std::string& project, const std::string& corpusFile, const std::string& baseIndexFile);

    // Reads the corpus and counts every token into wordCounts; returns the number of tokens.
    long countWords(const std::string& corpusFile);
    // Writes the index file from wordCounts and fills wordIds and idWords; clears wordCounts.
    void createWord2IdTables(const std::string& indexFile);
    // Reads the corpus again and writes one edge line per pair of consecutive tokens of a sentence.
    void createCooccurrenceMatrix(const std::string& graphFile, const std::string& corpusFile, bool incremental);

    // -2 for a sentence marker (first character '#'), else the word's id, or -1 when it has none.
    long word2Id(std::string_view word) const;
    long inc_word2Id(std::string_view word) const;
    // The word of an id, or nullptr (with "Error: false id" on standard output) when out of range.
    const std::string_view* id2Word(long id) const;
    // Hook for token normalisation; tokens are used exactly as read.
    static void cleanWord(std::string& word) { (void)word; }
    // The zeros that pad an edge's position within its trail to three digits.
    static const char* zeros(long position);

    static bool isSentenceMarker(std::string_view word) { return !word.empty() && word.front() == '#'; }

    std::vector<std::string> incWords;
    std::map<std::string, int> incWordIds;
    WordTable wordCounts;
    WordTable wordIds;
    std::vector<const std::string_view*> idWords;

    static const int halWindowSize = 2;
    static const int MAX_SEQUENCE_LENGTH1 = 1000;
    static const int number_of_edges = 0;

private:
    // incWordIds again, as a hash table that looks many tokens up at once and holds each id's
    // text for the edge lines; lookups in incremental mode go through it.
    WordTable incLookup_;
};

}  // namespace HAL
