#include "tests/support/tempdir.h"

#include "platform/files.h"
#include "platform/laterremovals.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavrick-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // A file replaced in the folder may still be on its way out on the thread of the later
    // removals, under its temporary name: gone once they are done.
    std::error_code failed;
    std::filesystem::remove_all(m_path, failed);
    if (failed) {
        WaitForLaterRemovals();
        std::filesystem::remove_all(m_path, failed);
    }
}

std::string ReadFileBytes(const std::string &path)
{
    std::string contents;
    ReadWholeFile(path, contents);
    return contents;
}

void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
