/*
 * Tests OutputFile, a buffered writer whose content replaces the target only on commit. A
 * committed file holds exactly the bytes written, in order, at any buffer size, and leaves nothing
 * else in the directory; an uncommitted one leaves the old content. Opening fails in a missing
 * directory or over a directory, and a device such as /dev/null is written where it stands.
 */
#include "util/FatalError.h"
#include "util/OutputFile.h"

#include "TempDir.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

using tessel::OutputFile;
using testing_support::TempDir;

TEST(OutputFile, CommitReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    dir.write("out.txt", "old");
    // 3 MiB of x, more than the buffer holds, so content leaves the buffer before commit.
    std::string big(3u << 20, 'x');  // larger than the buffer
    {
        OutputFile out(dir.file("out.txt"));
        ASSERT_TRUE(out.open());
        out.write("head ");
        out.writeInt(-1234567890123LL);
        out.put('\n');
        out.write(big);
        // reserve hands out room for 3 bytes and advance counts them as written.
        char* room = out.reserve(3);
        room[0] = 'e', room[1] = 'n', room[2] = 'd';
        out.advance(3);
        out.commit();
    }
    EXPECT_EQ(dir.read("out.txt"), "head -1234567890123\n" + big + "end");
    // Only the target remains, so nothing written along the way survives commit.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.txt"});
}

// Whatever buffer size is asked for (a tiny one is raised to the 64 KiB that reserve() may hand
// out), writes of every kind that cross the buffer's end come out whole and in order.
TEST(OutputFile, AnyBufferSizeKeepsTheBytesInOrder) {
    for (std::size_t bufferSize : {std::size_t{1}, (std::size_t{64} << 10) + 3, std::size_t{1} << 20}) {
        TempDir dir;
        std::string expected;
        {
            OutputFile out(dir.file("out.txt"), bufferSize);
            ASSERT_TRUE(out.open());
            for (int round = 0; round < 40; ++round) {
                // Reservations run from 65536 down to 65497 bytes, near the 64 KiB limit, mixed
                // with writes of 0 to 38883 bytes, so both kinds keep crossing the buffer's end.
                const std::size_t n = (std::size_t{64} << 10) - static_cast<std::size_t>(round);
                char* room = out.reserve(n);
                std::fill(room, room + n, static_cast<char>('a' + round % 26));
                out.advance(n);
                expected.append(n, static_cast<char>('a' + round % 26));
                const std::string piece(static_cast<std::size_t>(round) * 997, static_cast<char>('0' + round % 10));
                out.write(piece);
                out.put('\n');
                out.writeInt(round);
                expected += piece + "\n" + std::to_string(round);
            }
            out.commit();
        }
        // Compared with == so a failure names the buffer size instead of printing megabytes of
        // text.
        EXPECT_TRUE(dir.read("out.txt") == expected) << "buffer of " << bufferSize << " bytes";
    }
}

TEST(OutputFile, AnUncommittedFileLeavesThePreviousContent) {
    TempDir dir;
    dir.write("out.txt", "old");
    {
        OutputFile out(dir.file("out.txt"));
        ASSERT_TRUE(out.open());
        // 5 MiB overflows the buffer, yet without commit the old content stays.
        out.write(std::string(5u << 20, 'y'));
    }
    EXPECT_EQ(dir.read("out.txt"), "old");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.txt"});
}

TEST(OutputFile, CannotOpenInAMissingDirectoryOrOverADirectory) {
    TempDir dir;
    OutputFile missing(dir.file("no/such/file"));
    EXPECT_FALSE(missing.open());
    ::mkdir(dir.file("sub").c_str(), 0755);
    OutputFile directory(dir.file("sub"));
    EXPECT_FALSE(directory.open());
    // The failed open leaves errno at EISDIR.
    EXPECT_EQ(errno, EISDIR);
}

TEST(OutputFile, WritesDevicesInPlace) {
    OutputFile out("/dev/null");
    ASSERT_TRUE(out.open());
    out.write("discarded");
    out.commit();
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // Still a character device after commit, so it was not replaced.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}
