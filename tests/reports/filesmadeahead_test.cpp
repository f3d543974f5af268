// A set's files made on a thread beside the one that writes them: in order, each once, and a
// failure on either side ends the set.

#include "reports/filesmadeahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kFiles = 50;
constexpr std::size_t kManyLaps = kFiles * 100000;

TEST(FilesMadeAhead, EachFileIsWrittenInOrderAsItWasMadeAndAFailureEndsTheSet)
{
    const struct
    {
        const char *what;
        std::size_t failedWrite; // kFiles for none
        std::size_t failedMake;  // kFiles for none
        std::size_t laps;        // in all: files of many laps are made on a thread of their own
    } cases[] = {
        {"every file", kFiles, kFiles, kManyLaps},
        {"a write that fails", 7, kFiles, kManyLaps},
        {"a make that fails", kFiles, 9, kManyLaps},
        {"the first write", 0, kFiles, kManyLaps},
        {"every file of a few laps, made here", kFiles, kFiles, kFiles},
        {"a write that fails here", 7, kFiles, kFiles},
        {"a make that fails here", kFiles, 9, kFiles},
    };
    for (const auto &c : cases) {
        std::atomic<std::size_t> madeCount{0}, madePast{0};
        std::vector<std::string> written;
        const auto make = [&](std::size_t index, std::string &bytes) {
            if (index == c.failedMake)
                throw std::bad_alloc();
            ++madeCount;
            madePast = index + 1;
            bytes = "file " + std::to_string(index);
        };
        const auto write = [&](std::size_t index, const std::string &bytes) {
            written.push_back(bytes);
            return index != c.failedWrite;
        };
        bool ok = false;
        bool thrown = false;
        try {
            ok = WriteFilesMadeAhead(kFiles, c.laps, make, write);
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        const bool fails = c.failedWrite < kFiles || c.failedMake < kFiles;
        EXPECT_EQ(ok, !fails) << c.what;
        EXPECT_EQ(thrown, c.failedMake < kFiles) << c.what;
        // In order, up to the write that failed, or short of the file whose making failed.
        const std::size_t ended = std::min(c.failedWrite + 1, c.failedMake);
        if (c.failedMake < kFiles)
            EXPECT_LE(written.size(), ended) << c.what;
        else
            EXPECT_EQ(written.size(), std::min(ended, kFiles)) << c.what;
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], "file " + std::to_string(i)) << c.what;
        // The maker stops soon after: no file made twice, none far past the end.
        EXPECT_EQ(madeCount.load(), madePast.load()) << c.what;
        EXPECT_LE(madePast.load(), std::min<std::size_t>(ended + 8, kFiles)) << c.what;
    }
}

} // namespace
