// The bracket text form and the unlabeled bracket scores.
#include "Brackets.h"

#include <gtest/gtest.h>

namespace {

using grammar::Span;

TEST(Brackets, TextFormReadsBackAndSpansRepeatOnce) {
    const std::vector<std::string> words{"the", "big", "dog", "runs"};
    // The whole sentence twice, a one-word span and a repeat: each drawn once, one-word spans not at all.
    const std::vector<Span> spans{{0, 4}, {0, 3}, {1, 3}, {1, 3}, {3, 4}, {0, 4}};
    const std::string text = grammar::renderBrackets(words, spans);
    EXPECT_EQ(text, "[[the [big dog]] runs]");
    std::vector<std::string> readWords;
    std::vector<Span> readSpans;
    grammar::readBrackets(text, readWords, readSpans);
    EXPECT_EQ(readWords, words);
    EXPECT_EQ(grammar::scoredSpans(readSpans, 4), (std::vector<Span>{{0, 3}, {1, 3}}));
    EXPECT_EQ(grammar::renderBrackets({"dog"}, {}), "[dog]");
    EXPECT_EQ(grammar::renderBrackets({}, {}), "[]");

    for (const char* bad : {"[the dog", "the dog]", "[[a] b]]"}) {
        EXPECT_THROW(grammar::readBrackets(bad, readWords, readSpans), std::invalid_argument) << bad;
    }
    grammar::readBrackets("the dog runs", readWords, readSpans);
    EXPECT_EQ(readWords.size(), 3u);
    EXPECT_TRUE(readSpans.empty());
}

TEST(Brackets, ScoresLeaveOutWholeSentenceAndSingleWords) {
    // gold [[the [big dog]] runs]: counts {0,3} and {1,3}; test [the [[big dog] runs]]: {1,3}, {1,4}.
    grammar::BracketScore score;
    grammar::addSentence(score, grammar::scoredSpans({{0, 4}, {0, 3}, {1, 3}}, 4),
                         grammar::scoredSpans({{0, 4}, {1, 4}, {1, 3}, {2, 3}}, 4));
    EXPECT_EQ(score.matched, 1);
    EXPECT_EQ(score.gold, 2);
    EXPECT_EQ(score.test, 2);
    EXPECT_DOUBLE_EQ(score.f1(), 0.5);

    EXPECT_EQ(grammar::rightBranching(4), (std::vector<Span>{{1, 4}, {2, 4}}));
    EXPECT_TRUE(grammar::rightBranching(2).empty());
    grammar::BracketScore empty;
    grammar::addSentence(empty, {}, {});
    EXPECT_EQ(empty.precision(), 0);
    EXPECT_EQ(empty.f1(), 0);
}

}  // namespace
