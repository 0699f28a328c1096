/*
 * Checks PatternIStruct::generateKey against keyByText, a reference that writes the segment out as
 * text and hashes it. Random sequences mix zeros, multiples of 255 and negative values, and the
 * placeholder counters of both sides must move in step.
 */
#include "patterns/PatternAcquisition.h"

#include "util/HashString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The segment key written out: positions min..max (at most 201 of them) as ",%d%c" texts, each
// slot replaced by the next placeholder, hashed with h = 5h + c.
std::uint64_t keyByText(const std::vector<long>& sequence, int b, int c, int& placeholder) {
    const int from = std::min(b, c);
    // The span is capped at 201 positions: b = 250, c = 5 gives 5..205.
    const int to = std::min(std::max(b, c), from + 200);
    std::string text;
    for (int k = from; k <= to; ++k) {
        long element = sequence[static_cast<std::size_t>(k)];
        // Each zero takes a fresh placeholder, so the counter advances once per zero in every
        // call.
        if (element == 0) element = ++placeholder;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, ",%d", static_cast<int>(element));
        text += buffer;
        const char code = static_cast<char>(static_cast<int>(element) % 255);
        // Multiples of 255, such as 510, add only their digits.
        if (code != 0) text += code;
    }
    return tessel::hashString(text);
}

}  // namespace

TEST(SegmentKey, EqualsTheHashOfTheWrittenOutSegment) {
    std::mt19937 rng(7);
    std::unordered_map<std::uint64_t, tessel::SElement> memory;
    for (int round = 0; round < 40; ++round) {
        // The last ten rounds use sequences of 210 or more, so the cap applies.
        const std::size_t n = round < 30 ? 1 + rng() % 30 : 210 + rng() % 40;
        std::vector<long> sequence(n);
        for (long& e : sequence) {
            const auto pick = rng() % 10;
            e = pick == 0 ? 0 : pick == 1 ? 255L * (1 + rng() % 3) : static_cast<long>(rng() % 250000) - 1000;
        }
        PatternAcquisition::PatternIStruct work(static_cast<int>(n), &memory, 300000 + round);
        int placeholder = 300000 + round;
        for (int k = 0; k < 60; ++k) {
            const int b = static_cast<int>(rng() % n);
            const int c = static_cast<int>(rng() % n);
            const std::uint64_t expected = keyByText(sequence, b, c, placeholder);
            EXPECT_EQ(work.generateKey(sequence, b, c), expected) << "round " << round << " b " << b << " c " << c;
            // Both counters start at 300000 + round and carry over between calls.
            EXPECT_EQ(work.placeholder, placeholder);
        }
    }
}
