// Unlabeled bracketings: the spans of a sentence's constituents, their text form
// "[[the [big dog]] runs]" (the outer bracket is the whole sentence), and their scores.
#pragma once

#include <string>
#include <vector>

namespace grammar {

struct Span {
    int begin = 0;  // first word
    int end = 0;    // one past the last word
    bool operator<(const Span& o) const { return begin != o.begin ? begin < o.begin : end < o.end; }
    bool operator==(const Span& o) const { return begin == o.begin && end == o.end; }
};

// The sentence in brackets: the whole sentence always, and every span of two words or more
// (repeats written once). Spans must nest.
std::string renderBrackets(const std::vector<std::string>& words, std::vector<Span> spans);

// Reads the text form back: the words, and every bracket as a span. Throws std::invalid_argument
// saying what is wrong when the brackets do not balance.
void readBrackets(const std::string& text, std::vector<std::string>& words, std::vector<Span>& spans);

// Counts of a bracketing scored against another.
struct BracketScore {
    long matched = 0;
    long test = 0;
    long gold = 0;
    double precision() const { return test ? static_cast<double>(matched) / static_cast<double>(test) : 0; }
    double recall() const { return gold ? static_cast<double>(matched) / static_cast<double>(gold) : 0; }
    double f1() const {
        const double p = precision(), r = recall();
        return p + r > 0 ? 2 * p * r / (p + r) : 0;
    }
};

// The spans that count: distinct, of two words or more, and not the whole sentence.
std::vector<Span> scoredSpans(std::vector<Span> spans, int length);
// Adds one sentence's test spans, scored against its gold spans (both as scoredSpans gives them).
void addSentence(BracketScore& score, const std::vector<Span>& gold, const std::vector<Span>& test);
// The right-branching analysis of a sentence: [w1 [w2 [... [wn-1 wn]]]], as scored spans.
std::vector<Span> rightBranching(int length);

}  // namespace grammar
