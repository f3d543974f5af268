#include "platform/piecewriter.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// More pieces than wait at once, of every size from none to several megabytes, each with bytes
// of its own: the file holds them whole and in their order, flushed to the disk or not.
TEST(PieceWriter, FileHoldsEveryPieceInOrder)
{
    for (const bool flushToDisk : {false, true}) {
        SCOPED_TRACE(flushToDisk);
        TempDir dir;
        const std::string path = dir.File("results.csv");
        std::string expected;
        FileReplacement file(path, 0644, flushToDisk);
        {
            PieceWriter writer(file);
            std::string piece;
            std::size_t turn = 0;
            for (const std::size_t size : {0u, 1u, 3u << 20, 17u, 0u, 1u << 20, 5u, 2u << 20, 9u, 1u}) {
                for (std::size_t i = 0; i < size; ++i)
                    piece.push_back(static_cast<char>('a' + (expected.size() + i) % 26));
                expected += piece;
                writer.Write(turn++, piece);
                EXPECT_TRUE(piece.empty());
            }
            EXPECT_EQ(writer.Finish(), 0);
        }
        ASSERT_EQ(file.Commit(), 0);
        EXPECT_TRUE(ReadFileBytes(path) == expected);
    }
}

// Threads that make every fourth piece each and hand them as they come, the thread of the
// later turns started first: the file holds the pieces in the order of their turns.
TEST(PieceWriter, PiecesOfSeveralThreadsGoInTheOrderOfTheirTurns)
{
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kTurns = 40;
    TempDir dir;
    const std::string path = dir.File("results.csv");
    FileReplacement file(path, 0644, false);
    {
        PieceWriter writer(file);
        std::vector<std::thread> threads;
        for (std::size_t first = kThreads; first-- > 0;)
            threads.emplace_back([&writer, first] {
                for (std::size_t turn = first; turn < kTurns; turn += kThreads) {
                    std::string piece = std::to_string(turn) + ";";
                    writer.Write(turn, piece);
                }
            });
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(writer.Finish(), 0);
    }
    ASSERT_EQ(file.Commit(), 0);
    std::string expected;
    for (std::size_t turn = 0; turn < kTurns; ++turn)
        expected += std::to_string(turn) + ";";
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// A file that cannot be made takes no piece; the cause comes back from Finish and the commit,
// and nothing is left behind.
TEST(PieceWriter, FailureOfTheFileComesBack)
{
    TempDir dir;
    FileReplacement file(dir.File("missing/results.csv"), 0644, true);
    {
        PieceWriter writer(file);
        std::string piece(1 << 20, 'x');
        writer.Write(0, piece);
        piece = "tail";
        writer.Write(1, piece);
        EXPECT_EQ(writer.Finish(), ENOENT);
    }
    EXPECT_EQ(file.Commit(), ENOENT);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A maker that cannot make its piece abandons the file: the makers waiting for a turn that
// never comes are let go, and what they hand after it is dropped.
TEST(PieceWriter, AnAbandonedFileLetsTheWaitingMakersGo)
{
    TempDir dir;
    const std::string path = dir.File("results.csv");
    FileReplacement file(path, 0644, false);
    {
        PieceWriter writer(file);
        std::thread later([&writer] {
            std::string piece = "later";
            writer.Write(2, piece);
        });
        std::string first = "first";
        writer.Write(0, first);
        writer.Abandon();
        later.join();
        std::string after = "after";
        writer.Write(1, after);
        EXPECT_EQ(writer.Finish(), 0);
    }
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(ReadFileBytes(path), "first");
}
