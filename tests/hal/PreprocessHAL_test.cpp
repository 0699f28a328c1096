/*
 * Tests HAL::PreprocessHAL through its public calls: counting the words of a corpus file, building
 * the word-to-id tables, looking words and ids up both ways, padding positions, and the fatal
 * errors that failures raise. The calls must come in order: countWords fills wordCounts, and
 * createWord2IdTables builds the tables from it and empties it, after which word2Id and id2Word
 * answer.
 */
#include "PreprocessHAL.h"
#include "util/FatalError.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using testing_support::TempDir;

TEST(PreprocessHAL, LooksUpWordsAndMarkers) {
    TempDir dir;
    dir.write("c.txt", "b a # a c #x");
    HAL::PreprocessHAL hal;
    // The text has six whitespace-separated tokens, markers included, so "a" counts twice and the
    // result is 6.
    EXPECT_EQ(hal.countWords(dir.file("c.txt")), 6);
    hal.createWord2IdTables(dir.file("c.idx"));
    EXPECT_TRUE(hal.wordCounts.empty());
    // Ids in byte order: # 1, #x 2, a 3, b 4, c 5.
    EXPECT_EQ(hal.word2Id("a"), 3);
    EXPECT_EQ(hal.word2Id("c"), 5);
    // Markers have ids in the table (# is 1, #x is 2), yet word2Id answers -2 for them, apart from
    // -1 for words the table lacks.
    EXPECT_EQ(hal.word2Id("#"), -2);
    EXPECT_EQ(hal.word2Id("#x"), -2);
    EXPECT_EQ(hal.word2Id("d"), -1);
    EXPECT_EQ(hal.word2Id("<EOL>"), -1);
    ASSERT_NE(hal.id2Word(4), nullptr);
    EXPECT_EQ(*hal.id2Word(4), "b");
    // Ids start at 1, so id 0 gives no word.
    EXPECT_EQ(hal.id2Word(0), nullptr);
}

TEST(PreprocessHAL, IdOutOfRangeSaysSoOnStandardOutput) {
    HAL::PreprocessHAL hal;
    testing::internal::CaptureStdout();
    EXPECT_EQ(hal.id2Word(-1), nullptr);
    EXPECT_EQ(hal.id2Word(5), nullptr);
    // Each out-of-range id prints the message with no newline, so two calls run together.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: false idError: false id");
}

TEST(PreprocessHAL, ZerosPadThePositionToThreeDigits) {
    for (long position : {0L, 9L, 10L, 99L, 100L, 998L})
        EXPECT_EQ(std::to_string(17) + HAL::PreprocessHAL::zeros(position) + std::to_string(position),
                  std::to_string(17 * 1000 + position));
}

namespace {

// The call must throw tessel::FatalError; a return counts as a failure, and the message and the
// stream it names are both checked.
template <class F>
void expectFatal(F call, const char* message, tessel::FatalError::Stream stream) {
    try {
        call();
        ADD_FAILURE() << "no error; expected " << message;
    } catch (const tessel::FatalError& e) {
        EXPECT_STREQ(e.what(), message);
        EXPECT_EQ(e.stream, stream);
    }
}

}  // namespace

TEST(PreprocessHAL, FailuresThrowTheProgramsMessages) {
    using Stream = tessel::FatalError::Stream;
    TempDir dir;
    HAL::PreprocessHAL hal;
    expectFatal([&] { hal.countWords(dir.file("absent")); }, "Error: input file does not open", Stream::Err);
    expectFatal([&] { hal.createWord2IdTables(dir.file("no/dir.idx")); }, "Error: index file cannot be not opened", Stream::Out);
    expectFatal([&] { hal.createCooccurrenceMatrix(dir.file("g.grp"), dir.file("absent"), false); },
                "Error: input file cannot be not opened", Stream::Err);
    // The failed createCooccurrenceMatrix leaves no output file behind.
    EXPECT_FALSE(dir.exists("g.grp"));
}
