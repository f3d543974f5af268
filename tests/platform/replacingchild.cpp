// The program that replacementkill_test traces and kills: replaces the file named by its first
// argument with the bytes of the second as a file flushed at its commit whose old file is
// removed later, and waits for that removal. Exit status 0 once all of it is done.

#include "platform/files.h"
#include "platform/laterremovals.h"

#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    std::string bytes;
    if (ReadWholeFile(argv[2], bytes) != 0)
        return 2;
    // The tracer counts the system calls that follow this one.
    getppid();
    int error = 0;
    {
        FileReplacement file(argv[1], 0644, true);
        file.RemoveOldFileLater();
        file.Write(bytes);
        error = file.Commit();
    }
    WaitForLaterRemovals();
    // Without the checks a sanitizer makes at the end, which would trace the process itself.
    _exit(error == 0 ? 0 : 1);
}
