/*
 * Reads, writes and scores bracketed sentences. readBrackets turns text into words and half-open
 * spans of word positions. scoredSpans reduces a span list to the sorted, distinct spans of two or
 * more words that do not cover the whole sentence. renderBrackets writes those spans back inside
 * one outer pair of brackets. addSentence counts gold, test and shared spans, and rightBranching
 * builds a baseline to score against.
 */
#include "Brackets.h"

#include <algorithm>
#include <stdexcept>

namespace grammar {

// With length 4, {0,4}, {1,2}, {1,3} and {1,3} leave only {1,3}. The sort also lets addSentence
// intersect lists.
std::vector<Span> scoredSpans(std::vector<Span> spans, int length) {
    spans.erase(std::remove_if(spans.begin(), spans.end(),
                               [&](const Span& s) { return s.end - s.begin < 2 || (s.begin == 0 && s.end == length); }),
                spans.end());
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}

std::string renderBrackets(const std::vector<std::string>& words, std::vector<Span> spans) {
    const int n = static_cast<int>(words.size());
    spans = scoredSpans(std::move(spans), n);
    // Opening brackets of one word: the longest span first.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin != b.begin ? a.begin < b.begin : a.end > b.end; });
    // closing[e] counts spans that end after word e-1. The sort puts longer spans first at each
    // start, so nested spans open outside-in.
    std::vector<int> closing(static_cast<std::size_t>(n) + 1, 0);
    for (const Span& s : spans) ++closing[static_cast<std::size_t>(s.end)];
    // This outer pair stands for the whole sentence: words a b c with span {1,3} give "[a [b c]]".
    std::string text = "[";
    std::size_t next = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ' ';
        for (; next < spans.size() && spans[next].begin == i; ++next) text += '[';
        text += words[static_cast<std::size_t>(i)];
        text.append(static_cast<std::size_t>(closing[static_cast<std::size_t>(i) + 1]), ']');
    }
    return text + "]";
}

void readBrackets(const std::string& text, std::vector<std::string>& words, std::vector<Span>& spans) {
    words.clear();
    spans.clear();
    std::vector<int> open;
    std::string word;
    auto endWord = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (const char c : text) {
        if (c == '[') {
            endWord();
            // A bracket opens at the count of words read so far, which is the index of the next
            // word.
            open.push_back(static_cast<int>(words.size()));
        } else if (c == ']') {
            endWord();
            if (open.empty()) throw std::invalid_argument("a ']' closes no bracket");
            // The span is half-open, so "[]" gives begin equal to end.
            spans.push_back({open.back(), static_cast<int>(words.size())});
            open.pop_back();
        } else if (c == ' ' || c == '\t' || c == '\r') {
            endWord();
        } else {
            word += c;
        }
    }
    endWord();
    if (!open.empty()) throw std::invalid_argument(std::to_string(open.size()) + " bracket(s) left open");
}

void addSentence(BracketScore& score, const std::vector<Span>& gold, const std::vector<Span>& test) {
    score.gold += static_cast<long>(gold.size());
    score.test += static_cast<long>(test.size());
    std::vector<Span> common;
    // set_intersection needs both lists sorted, and a repeated span matches at most as often as it
    // occurs in each list.
    std::set_intersection(gold.begin(), gold.end(), test.begin(), test.end(), std::back_inserter(common));
    score.matched += static_cast<long>(common.size());
}

std::vector<Span> rightBranching(int length) {
    std::vector<Span> spans;
    // Starting at 1 leaves out the whole sentence: length 4 gives {1,4} and {2,4}.
    for (int i = 1; i + 2 <= length; ++i) spans.push_back({i, length});
    return spans;
}

}  // namespace grammar
