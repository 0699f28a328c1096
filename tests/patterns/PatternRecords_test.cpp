// Slot keys, lookups and the store's score order.
#include "patterns/Pattern.h"
#include "patterns/Patterns.h"
#include "util/HashString.h"

#include <gtest/gtest.h>

#include <string>

using tessel::Pattern;

namespace {

// The slot key the way it is defined: the element text up to the slot, ':' and the position's
// character, hashed as signed 32 bits.
long keyOf(const std::string& text) { return static_cast<std::int32_t>(tessel::hashString(text)); }

}  // namespace

TEST(SlotKeys, FollowTheSequenceRules) {
    struct Case {
        std::vector<long> sequence;
        std::vector<Pattern::SlotRef> refs;
    };
    const Case cases[] = {
        {{5, 0, 7}, {{keyOf(",5\x05,0:\x01"), 1}}},
        {{5, 7, 0}, {}},  // the last element of three is never examined
        {{0}, {{keyOf(",0:"), 0}}},  // code 0 adds no character, at the element and at the position
        {{3, 0}, {{keyOf(",3\x03,0:\x01"), 1}}},
        {{0, 0}, {{keyOf(",0:"), 0}, {keyOf(",0,0:\x01"), 1}}},
        {{255, 0, 1}, {{keyOf(",255,0:\x01"), 1}}},  // 255 % 255 == 0: no character
        {{-1, 0, 9}, {{keyOf(",-1\xff,0:\x01"), 1}}},  // a negative remainder keeps its low 8 bits
        {{}, {}},
    };
    for (const Case& c : cases) {
        Pattern p(1, 2, c.sequence);
        EXPECT_EQ(p.slotRefs, c.refs) << ::testing::PrintToString(c.sequence);
        EXPECT_EQ(p.sequence, c.sequence);
    }
}

TEST(SlotKeys, AgreeForTheSameLeadAndPosition) {
    Pattern a(1, 0, {4, 0, 8, 9});
    Pattern b(2, 0, {4, 0, 6, 0, 7});
    ASSERT_EQ(a.slotRefs.size(), 1u);
    ASSERT_EQ(b.slotRefs.size(), 2u);
    EXPECT_EQ(a.slotRefs[0], b.slotRefs[0]);
    EXPECT_NE(b.slotRefs[0].first, b.slotRefs[1].first);
}

TEST(SlotKeys, LongSequencesHashTheirWholeText) {
    // 2000 elements give a key text far beyond 10,000 characters; the slot near the end still
    // hashes the whole text, and nothing overflows.
    std::vector<long> sequence;
    std::string text;
    for (long i = 0; i < 1998; ++i) {
        const long element = 100000 + i;
        sequence.push_back(element);
        text += "," + std::to_string(element) + static_cast<char>(element % 255 ? element % 255 : 0);
        if (element % 255 == 0) text.pop_back();
    }
    sequence.push_back(0);
    sequence.push_back(12);
    text += ",0:";
    text += static_cast<char>(1998 % 255);
    Pattern p(1, 0, sequence);
    ASSERT_GT(text.size(), 10000u);
    ASSERT_EQ(p.slotRefs.size(), 1u);
    EXPECT_EQ(p.slotRefs[0], Pattern::SlotRef(keyOf(text), 1998));
}

TEST(PatternStore, RanksByScoreAtSinglePrecisionKeepingInsertionOrder) {
    tessel::Patterns store;
    Pattern first, second, third;
    store.ranked.emplace(1.0000000001, &first);
    store.ranked.emplace(2.0, &third);
    store.ranked.emplace(1.0, &second);  // equal to the first key as a float
    std::vector<Pattern*> order;
    for (const auto& entry : store.ranked) order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<Pattern*>{&third, &first, &second}));
}
