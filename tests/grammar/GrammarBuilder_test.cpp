// A store read as a grammar: trails, patterns with slots, classes, markers and ids that name
// nothing, built here with the store's own records as a learner leaves them.
#include "EarleyParser.h"
#include "GrammarBuilder.h"
#include "GrammarText.h"

#include "patterns/EquivalenceClass.h"
#include "patterns/Pattern.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Words: 1 "#", 2 "*", 3 "the", 4 "a", 5 "dog", 6 "cat", 7 "runs", 8 "sleeps".
struct StoreFixture {
    grammar::Project project;
    StoreFixture() {
        project.words = {"<EOL>", "#", "*", "the", "a", "dog", "cat", "runs", "sleeps"};
        project.store = std::make_unique<tessel::Patterns>();
        project.where.patterns = "store.dat";
    }
    // A pattern with one class per slot, of the given ids and members.
    tessel::Pattern* pattern(long id, std::vector<long> sequence,
                             std::vector<std::pair<long, std::vector<long>>> slotClasses = {}) {
        auto* p = new tessel::Pattern(id, id, sequence);
        project.store->byId.emplace(id, p);
        for (const auto& [classId, members] : slotClasses) {
            auto* c = new tessel::EquivalenceClass();
            c->id = classId;
            c->patternId = id;
            for (const long m : members) c->content[m] = 1;
            p->equClasses.push_back(c);
            project.store->classes.emplace(classId, c);
        }
        return p;
    }
};

bool accepts(const grammar::Grammar& g, const std::string& sentence) {
    grammar::EarleyParser parser(g);
    return parser.accepts(wordsOf(sentence));
}

TEST(GrammarBuilder, TrailsPatternsSlotsAndNestedClasses) {
    StoreFixture f;
    // P20 = (the|a) (dog|cat): its slots hold classes 21 (the, a) and 22 (dog, E23 = {cat}).
    f.pattern(20, {0, 0}, {{21, {3, 4}}, {22, {5, 30}}});
    f.pattern(24, {0}, {{30, {6}}});
    // P25 = P20 E26, E26 = {runs, sleeps}; the trails run "* P25 #" and "the dog sleeps #".
    f.pattern(25, {20, 0}, {{26, {7, 8}}});
    f.project.trails = {{2, 25, 1}, {2, 3, 5, 8, 1}, {2, 25, 1}};
    std::ostringstream warnings;
    const grammar::Grammar g = grammar::buildGrammar(f.project, warnings);
    EXPECT_EQ(warnings.str(), "");
    // The repeated trail collapses: START has two alternatives.
    EXPECT_EQ(g.nonterminals[static_cast<std::size_t>(g.start)].rules.size(), 2u);
    for (const char* s : {"the dog runs", "a cat sleeps", "a dog runs", "the dog sleeps"}) EXPECT_TRUE(accepts(g, s)) << s;
    for (const char* s : {"the runs", "dog runs", "the dog runs #", "cat"}) EXPECT_FALSE(accepts(g, s)) << s;

    std::vector<grammar::Span> spans;
    grammar::EarleyParser parser(g);
    ASSERT_TRUE(parser.parse(wordsOf("a cat runs"), spans));
    EXPECT_EQ(grammar::renderBrackets(wordsOf("a cat runs"), spans), "[[a cat] runs]");
}

// A pattern that took in the end marker still reads sentences without it; ids that name
// nothing are reported once and the alternatives holding them never match.
TEST(GrammarBuilder, MarkersDeriveNothingAndUnknownIdsNeverMatch) {
    StoreFixture f;
    f.pattern(20, {7, 1});         // "runs #"
    f.pattern(21, {3, 5, 20});     // "the dog P20"
    f.pattern(22, {99, 7});        // 99 names nothing
    f.pattern(23, {0}, {{24, {6, 99, 98}}});
    f.pattern(25, {4, 0});         // a slot without a class
    f.project.trails = {{2, 21}, {2, 22, 1}, {2, 4, 23, 8, 1}, {2, 25, 1}, {97, 1}};
    std::ostringstream warnings;
    const grammar::Grammar g = grammar::buildGrammar(f.project, warnings);
    EXPECT_TRUE(accepts(g, "the dog runs"));
    EXPECT_TRUE(accepts(g, "a cat sleeps"));
    EXPECT_FALSE(accepts(g, "runs"));
    EXPECT_FALSE(accepts(g, "a"));
    const std::string text = warnings.str();
    for (const char* id : {"id 99 ", "id 98 ", "id 97 "}) {
        const auto first = text.find(id);
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find(id, first + 1), std::string::npos) << "reported twice: " << id;
    }
    EXPECT_NE(text.find("Warning: store.dat: pattern 25 has no class for its slot 1"), std::string::npos) << text;
}

}  // namespace
