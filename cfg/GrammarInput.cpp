#include "GrammarInput.h"

#include "Text.h"

#include <istream>
#include <ostream>

namespace cfg {

namespace {

// Hands out the lines that end in a line feed, counting them for warnings.
class LineReader {
public:
    LineReader(std::istream& in, const std::string& file, std::ostream& warnings)
        : in_(in), file_(file), warnings_(warnings) {}

    bool next(std::string& line) {
        if (!std::getline(in_, line)) return false;
        ++number_;
        if (in_.eof()) {
            // Only a line feed ends a line, so text after the last one is not a line.
            if (!line.empty()) warn("the last line has no line feed and is not read");
            return false;
        }
        return true;
    }

    void warn(const std::string& problem) const {
        warnings_ << "Warning: " << file_ << ":" << number_ << ": " << problem << std::endl;
    }

private:
    std::istream& in_;
    const std::string& file_;
    std::ostream& warnings_;
    long number_ = 0;
};

}  // namespace

void readLexicon(std::istream& in, const std::string& file, Lexicon& lexicon, std::ostream& warnings) {
    LineReader lines(in, file, warnings);
    std::string line;
    while (lines.next(line)) {
        Text text;
        text.init(line, " \t");
        if (text.tokens.size() < 2) {
            lines.warn("expected a word and its category; line skipped");
            continue;
        }
        const std::string& word = text.tokens[0];
        const std::string& category = text.tokens[1];
        lexicon.categoryWords.emplace(category, word);
        lexicon.wordSet.insert(word);
        lexicon.categorySet.insert(category);
    }
}

void readGrammar(std::istream& in, const std::string& file, Grammar& grammar, std::ostream& warnings) {
    LineReader lines(in, file, warnings);
    std::string line;
    std::string label;
    bool labelExpected = true;
    while (lines.next(line)) {
        if (line.empty()) {
            labelExpected = true;
        } else if (labelExpected) {
            Text text;
            text.init(line, " ");
            if (text.tokens.empty()) {
                // Skipping the line keeps the block's label on the next line, where it most
                // likely is.
                lines.warn("expected a label at the start of the block; line skipped");
                continue;
            }
            label = text.tokens[0];
            grammar.labelResolved.emplace(label, false);
            labelExpected = false;
        } else {
            grammar.grammarRules.emplace(label, line);
        }
    }
}

}  // namespace cfg
