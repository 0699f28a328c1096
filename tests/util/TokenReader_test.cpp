/*
 * Tests TokenReader against stream extraction with >>: on random text, reading with next, and with
 * nextBatch in batches of 1, 5 and 256, at buffer sizes from 1 byte to 1 MiB must give the same
 * tokens. Further tests check the line reported after each token, errno for a missing file and a
 * directory, and which texts parseInteger accepts as whole decimal integers.
 */
#include "util/FatalError.h"
#include "util/TokenReader.h"

#include "TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using tessel::TokenReader;
using testing_support::TempDir;

namespace {

// The reference split: >> skips whitespace bytes and reads each run of other bytes as one token.
std::vector<std::string> extractAll(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> tokens;
    std::string token;
    while (in >> token) tokens.push_back(token);
    return tokens;
}

std::vector<std::string> readWithNext(const std::string& path, std::size_t bufferSize) {
    TokenReader reader(path, bufferSize);
    EXPECT_TRUE(reader.open());
    std::vector<std::string> tokens;
    std::string_view token;
    while (reader.next(token)) tokens.emplace_back(token);
    return tokens;
}

std::vector<std::string> readWithBatches(const std::string& path, std::size_t bufferSize, std::size_t batch) {
    TokenReader reader(path, bufferSize);
    EXPECT_TRUE(reader.open());
    std::vector<std::string> tokens;
    std::vector<std::string_view> views(batch);
    // nextBatch fills up to batch views and returns how many; zero ends the loop.
    while (std::size_t n = reader.nextBatch(views.data(), batch))
        for (std::size_t i = 0; i < n; ++i) tokens.emplace_back(views[i]);
    return tokens;
}

// Text of random tokens and separators, with every separator byte, bytes above 127 and long runs.
std::string randomText(std::mt19937& rng, std::size_t length) {
    // The six bytes >> treats as whitespace; the letters add high and control bytes that are not
    // separators and must stay inside tokens.
    static const std::string separators = " \t\n\v\f\r";
    static const std::string letters = "ab#<>Z\x80\xff\x01\x1f!";
    std::string text;
    while (text.size() < length) {
        // One run in five is up to 149 bytes long, the rest up to 5, so long tokens and gaps cross
        // even 100-byte buffers.
        std::size_t run = rng() % 5 == 0 ? rng() % 150 : rng() % 6;
        const std::string& from = rng() % 2 ? separators : letters;
        for (std::size_t i = 0; i < run; ++i) text += from[rng() % from.size()];
    }
    return text;
}

}  // namespace

TEST(TokenReader, SplitsLikeStreamExtractionAcrossBufferBoundaries) {
    TempDir dir;
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        const std::string text = randomText(rng, 50 + rng() % 3000);
        dir.write("t.txt", text);
        const auto expected = extractAll(text);
        // Buffers of 1 and 3 bytes force nearly every token to be joined across refills.
        for (std::size_t bufferSize : {1u, 3u, 64u, 100u, 1u << 20}) {
            SCOPED_TRACE("round " + std::to_string(round) + " buffer " + std::to_string(bufferSize));
            EXPECT_EQ(readWithNext(dir.file("t.txt"), bufferSize), expected);
            for (std::size_t batch : {1u, 5u, 256u})
                EXPECT_EQ(readWithBatches(dir.file("t.txt"), bufferSize, batch), expected);
        }
    }
}

TEST(TokenReader, CountsLinesForNext) {
    TempDir dir;
    dir.write("t.txt", "a b\n\nc\r\n  d");
    TokenReader reader(dir.file("t.txt"));
    ASSERT_TRUE(reader.open());
    std::string_view token;
    std::vector<std::pair<std::string, std::uint64_t>> seen;
    while (reader.next(token)) seen.emplace_back(std::string(token), reader.line());
    const std::vector<std::pair<std::string, std::uint64_t>> expected{{"a", 1}, {"b", 1}, {"c", 3}, {"d", 4}};
    EXPECT_EQ(seen, expected);
}

TEST(TokenReader, RefusesMissingFilesAndDirectories) {
    TempDir dir;
    TokenReader missing(dir.file("absent.txt"));
    EXPECT_FALSE(missing.open());
    // Failed opens leave errno set: ENOENT for the missing file, EISDIR for the directory.
    EXPECT_EQ(errno, ENOENT);
    TokenReader directory(dir.path());
    EXPECT_FALSE(directory.open());
    EXPECT_EQ(errno, EISDIR);
}

TEST(ParseInteger, AcceptsWholeDecimalTokensOnly) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
    };
    // Accepted: one optional sign then digits within long long; rejected: empty text, a lone or
    // doubled sign, any other character, and twenty nines, beyond long long.
    const Case cases[] = {
        {"0", true, 0},          {"42", true, 42},     {"-7", true, -7},    {"+5", true, 5},
        {"3000000000123", true, 3000000000123LL},      {"", false, 0},      {"-", false, 0},
        {"12a", false, 0},       {"a12", false, 0},    {"+-3", false, 0},   {"1.5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // Preset to -1; value is compared only for accepted texts.
        long long value = -1;
        EXPECT_EQ(tessel::parseInteger(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
