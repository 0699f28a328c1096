// The tokeniser and the lexicon and grammar readers.
#include "GrammarInput.h"
#include "Text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace {

using Strings = std::vector<std::string>;
using Rules = std::vector<std::pair<std::string, std::string>>;

// Reads the text under the name lex.txt, which the warnings quote together with line numbers
// counted from 1.
struct ReadLexicon {
    explicit ReadLexicon(const std::string& text) {
        std::istringstream in(text);
        cfg::readLexicon(in, "lex.txt", lexicon, warnings);
    }
    // The expected lists show entries ordered by category, with the words of one category in
    // reading order and repeats kept.
    Rules categoryWords() const { return Rules(lexicon.categoryWords.begin(), lexicon.categoryWords.end()); }
    cfg::Lexicon lexicon;
    std::ostringstream warnings;
};

struct ReadGrammar {
    // A test can preset resolved flags, as converting the categories does before the grammar is
    // read.
    explicit ReadGrammar(const std::string& text, std::map<std::string, bool> resolved = {}) {
        grammar.labelResolved = std::move(resolved);
        std::istringstream in(text);
        cfg::readGrammar(in, "g.txt", grammar, warnings);
    }
    // Rules come back grouped by label in ascending order, with the alternatives of one label in
    // reading order.
    Rules rules() const { return Rules(grammar.grammarRules.begin(), grammar.grammarRules.end()); }
    cfg::Grammar grammar;
    std::ostringstream warnings;
};

}  // namespace

TEST(Text, SplitsAtAnyDelimiterWithoutEmptyTokens) {
    struct Case {
        std::string line;
        std::string delimiters;
        Strings tokens;
    };
    // Only the listed delimiters split, so with just a space the tab stays inside "S\tX". A
    // carriage return is not a delimiter in any case here. Empty or all-blank lines give no
    // tokens.
    const Case cases[] = {
        {"Det Adj N", " \t", {"Det", "Adj", "N"}},
        {"  \tDet \t\t N\t ", " \t", {"Det", "N"}},
        {"S\tX Y", " ", {"S\tX", "Y"}},
        {"N\r", " \t", {"N\r"}},
        {"", " \t", {}},
        {" \t \t", " \t", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        cfg::Text text;
        // A token already present shows that init appends to the tokens rather than replacing
        // them.
        text.tokens.push_back("before");
        text.init(c.line, c.delimiters);
        Strings expected{"before"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(text.tokens, expected);
    }
}

TEST(LexiconReader, FillsTheThreeTables) {
    // Fields after the category ("extra") are ignored, and tabs and repeated blanks both separate.
    // "dog N" read twice stays twice in categoryWords, while the sets hold each name once.
    ReadLexicon read("dog N\nbig\tAdj\n  cat  N  extra\ndog V\ndog N\n");
    EXPECT_EQ(read.lexicon.wordSet, (std::set<std::string>{"big", "cat", "dog"}));
    EXPECT_EQ(read.lexicon.categorySet, (std::set<std::string>{"Adj", "N", "V"}));
    EXPECT_EQ(read.categoryWords(), (Rules{{"Adj", "big"}, {"N", "dog"}, {"N", "cat"}, {"N", "dog"}, {"V", "dog"}}));
    EXPECT_EQ(read.warnings.str(), "");
}

TEST(LexiconReader, SkipsLinesItCannotUseAndSaysWhere) {
    struct Case {
        const char* name;
        std::string text;
        Rules categoryWords;
        std::string warnings;
    };
    // Each skipped line gives one warning with its line number, and reading goes on with the next
    // line.
    const Case cases[] = {
        {"a carriage return stays in the category", "dog N\r\n", {{"N\r", "dog"}}, ""},
        {"a last line without line feed is not read", "dog N\ncat N", {{"N", "dog"}},
         "Warning: lex.txt:2: the last line has no line feed and is not read\n"},
        {"a line of one field", "dog N\ncat\n\t\nbig Adj\n", {{"Adj", "big"}, {"N", "dog"}},
         "Warning: lex.txt:2: expected a word and its category; line skipped\n"
         "Warning: lex.txt:3: expected a word and its category; line skipped\n"},
        {"an empty line", "\ndog N\n", {{"N", "dog"}}, "Warning: lex.txt:1: expected a word and its category; line skipped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadLexicon read(c.text);
        EXPECT_EQ(read.categoryWords(), c.categoryWords);
        EXPECT_EQ(read.warnings.str(), c.warnings);
    }
}

TEST(GrammarReader, ReadsBlocksOfLabelAndAlternatives) {
    struct Case {
        const char* name;
        std::string text;
        Rules rules;
        Strings labels;
        std::string warnings;
    };
    // Alternatives keep their whole line text, blanks included. Only the first space-separated
    // token of a block's first line is the label. A line holding only a carriage return is an
    // alternative, not a block end.
    const Case cases[] = {
        {"the example", "SIGMA\nNP V\n\nNP\nDet N\nDet Adj N\n",
         {{"NP", "Det N"}, {"NP", "Det Adj N"}, {"SIGMA", "NP V"}}, {"NP", "SIGMA"}, ""},
        {"the label is the first token at blanks; a tab does not split", "S X\na\n\nS\tX\nb  \t c\n",
         {{"S", "a"}, {"S\tX", "b  \t c"}}, {"S", "S\tX"}, ""},
        {"a line of blanks is an alternative, not a block end", "S\n \t \nT\n", {{"S", " \t "}, {"S", "T"}}, {"S"}, ""},
        {"a label without alternatives, at a block end or the file end", "A\n\n\nB\n", {}, {"A", "B"}, ""},
        {"two blocks with one label", "NP\nN\n\nS\nNP\n\nNP\nDet N\n", {{"NP", "N"}, {"NP", "Det N"}, {"S", "NP"}},
         {"NP", "S"}, ""},
        {"carriage returns stay, and a line of one does not end a block", "S\r\na b\r\n\r\nc\r\n",
         {{"S\r", "a b\r"}, {"S\r", "\r"}, {"S\r", "c\r"}}, {"S\r"}, ""},
        {"a last line without line feed is not read", "S\na\nb", {{"S", "a"}}, {"S"},
         "Warning: g.txt:3: the last line has no line feed and is not read\n"},
        {"a label line of blanks is skipped; the next line heads the block", "S\na\n\n  \nT\nb\n",
         {{"S", "a"}, {"T", "b"}}, {"S", "T"}, "Warning: g.txt:4: expected a label at the start of the block; line skipped\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadGrammar read(c.text);
        EXPECT_EQ(read.rules(), c.rules);
        Strings labels;
        // Every label read is listed as unresolved.
        for (const auto& entry : read.grammar.labelResolved) {
            labels.push_back(entry.first);
            EXPECT_FALSE(entry.second);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(read.warnings.str(), c.warnings);
    }
}

TEST(GrammarReader, ALabelNamedLikeACategoryKeepsItsResolvedFlag) {
    // N is preset as resolved, as a category would be. Reading keeps it true and adds S as false,
    // and it still stores N's alternative.
    ReadGrammar read("N\nx\n\nS\nN\n", {{"N", true}});
    EXPECT_EQ(read.grammar.labelResolved, (std::map<std::string, bool>{{"N", true}, {"S", false}}));
    EXPECT_EQ(read.rules(), (Rules{{"N", "x"}, {"S", "N"}}));
}
