/*
 * Produces the recovery file by running a script of crossings through the shell, then puts it in
 * the given folder beside the session number.
 */
#include "tests/peers/killedzarnsession.h"

#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <filesystem>

void KilledZarnSession::LeaveIn(const std::string &shell, const TempDir &dir)
{
    // The shell works in a folder of its own, so `dir` gets just the two files.
    TempDir before;
    std::string script = "flag green\n";
    for (std::uint32_t sequence = 1; sequence <= kKilledAfter; ++sequence)
        script += "x " + std::to_string(sequence) + " " + std::to_string(Crossing(sequence).txId) + " " +
                  std::to_string(kBaseSeconds + sequence) + " 120 50 1\n";
    RunShellScript(shell, before, script + "write-recovery recovery.csv\n");
    std::filesystem::copy_file(before.File("recovery.csv"), dir.File("recovery.csv"));
    WriteFileBytes(dir.File("CurSeqNum.DAT"), "1");
}
