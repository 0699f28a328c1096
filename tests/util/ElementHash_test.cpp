/*
 * Checks that feeding elements one by one to ElementHash gives the same value as hashString over a
 * text built from them: per element, a comma, its decimal form as an int, then one character equal
 * to the id modulo 255 unless that is zero.
 */
#include "util/ElementHash.h"
#include "util/HashString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

// The element text written out with printf, as keys and signatures have always been made.
static std::string elementText(const std::vector<long>& elements) {
    std::string text;
    for (long e : elements) {
        char buffer[32];
        const int id = static_cast<int>(e);
        std::snprintf(buffer, sizeof buffer, ",%d", id);
        text += buffer;
        // 255 and 510 add no character since the remainder is 0; -1 gives remainder -1, a nonzero
        // char.
        const char c = static_cast<char>(id % 255);
        if (c != 0) text += c;
    }
    return text;
}

TEST(ElementHash, HashesTheElementTextAsPrintfWritesIt) {
    const std::vector<std::vector<long>> cases = {
        {},         {0},       {1, 2, 3},          {255, 510, 254, 256}, {-1, -255, -256, 7},
        {INT_MAX},  {INT_MIN}, {199999, 400123}, {1000000000, -1000000000, 9, 10, 99, 100},
    };
    for (const auto& elements : cases) {
        tessel::ElementHash h;
        for (long e : elements) h.append(e);
        EXPECT_EQ(h.value(), tessel::hashString(elementText(elements))) << elementText(elements);
    }
}
