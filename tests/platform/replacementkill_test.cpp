// A large file replaced on the disk, as a Save over the file in hand replaces it: the new file
// flushed to the disk before it takes the name, by an exchange with the old one; the folder
// flushed after it; only then the old file, now under the temporary name, removed on a thread
// of its own. The program that replaces it (replacingchild.cpp) is traced through its system
// calls and killed as it enters each of them in turn: the name holds the old file whole until
// the exchange and the new one whole from it on, and the next start's clearing leaves nothing
// else in the folder.

#include "platform/files.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <linux/fs.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Call
{
    long number = 0;
    std::uint64_t args[6] = {};
};

struct TracedRun
{
    bool traced = false; // false when the system lets no test trace its child
    bool killed = false;
    int exitStatus = -1;
    std::vector<Call> calls; // entered after the child's marker, in their order
};

// Runs the program under trace and kills it as it enters the system call after its marker for
// which killAt says so (the call is then not made).
TracedRun RunTraced(const std::vector<std::string> &argv, const std::function<bool(const std::vector<Call> &)> &killAt)
{
    TracedRun run;
    const pid_t child = fork();
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(127);
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(126);
    }
    int status = 0;
    // Stopped once the program is loaded.
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    run.traced = true;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    bool counting = false;
    for (;;) {
        const pid_t thread = waitpid(-1, &status, __WALL);
        if (thread < 0) {
            if (errno == EINTR)
                continue;
            break; // every thread has ended
        }
        if (!WIFSTOPPED(status)) {
            if (thread == child && WIFEXITED(status))
                run.exitStatus = WEXITSTATUS(status);
            continue;
        }
        const int signal = WSTOPSIG(status);
        long deliver = 0;
        if (signal == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info {};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, thread, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY && !run.killed) {
                if (counting) {
                    Call call;
                    call.number = static_cast<long>(info.entry.nr);
                    for (int i = 0; i < 6; ++i)
                        call.args[i] = info.entry.args[i];
                    run.calls.push_back(call);
                    if (killAt(run.calls)) {
                        kill(child, SIGKILL);
                        run.killed = true;
                    }
                } else {
                    counting = info.entry.nr == SYS_getppid;
                }
            }
        } else if (signal != SIGTRAP && signal != SIGSTOP) {
            // A new thread's first stop and the events asked for are the tracer's; the rest the
            // program's own.
            deliver = signal;
        }
        ptrace(PTRACE_SYSCALL, thread, nullptr, reinterpret_cast<void *>(deliver));
    }
    return run;
}

bool IsFlush(const Call &call)
{
    return call.number == SYS_fsync || call.number == SYS_fdatasync;
}

bool IsExchange(const Call &call)
{
    return call.number == SYS_renameat2 && (call.args[4] & RENAME_EXCHANGE) != 0;
}

bool IsRemoval(const Call &call)
{
#ifdef SYS_unlink
    if (call.number == SYS_unlink)
        return true;
#endif
    return call.number == SYS_unlinkat;
}

// The place of the first call from `from` on that is of the kind, or the count of calls.
std::size_t Find(const std::vector<Call> &calls, bool (*kind)(const Call &), std::size_t from = 0)
{
    while (from < calls.size() && !kind(calls[from]))
        ++from;
    return from;
}

std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(FileReplacementKill, AKillAtAnyStepLeavesOneWholeFileUnderTheName)
{
    TempDir dir;
    TempDir sources;
    const std::string target = dir.File("race.csv");
    // Of other lengths, so that a file of both or cut short shows.
    const std::string oldBytes(300000, 'o');
    const std::string newBytes(200017, 'n');
    const std::string source = sources.File("new.csv");
    WriteFileBytes(source, newBytes);
    const std::vector<std::string> argv = {REPLACING_CHILD, target, source};

    // To its end: the new file on the disk before the exchange, the exchange before the old
    // file's removal.
    WriteFileBytes(target, oldBytes);
    const TracedRun whole = RunTraced(argv, [](const std::vector<Call> &) { return false; });
    if (!whole.traced)
        GTEST_SKIP() << "this system lets no test trace its child";
    ASSERT_FALSE(whole.killed);
    ASSERT_EQ(whole.exitStatus, 0);
    EXPECT_EQ(ReadFileBytes(target), newBytes);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"race.csv"});
    const std::size_t fileFlush = Find(whole.calls, IsFlush);
    const std::size_t exchange = Find(whole.calls, IsExchange, fileFlush);
    const std::size_t folderFlush = Find(whole.calls, IsFlush, exchange);
    const std::size_t removal = Find(whole.calls, IsRemoval, folderFlush);
    ASSERT_LT(removal, whole.calls.size()) << "file flush " << fileFlush << ", exchange " << exchange
                                           << ", folder flush " << folderFlush << " of " << whole.calls.size();

    // Killed as it enters each call in turn, and at each step by its kind (the later calls'
    // places vary with the removing thread's).
    const auto check = [&](const TracedRun &run, const std::string &what) {
        const bool exchanged = Find(run.calls, IsExchange) + 1 < run.calls.size();
        EXPECT_TRUE(ReadFileBytes(target) == (exchanged ? newBytes : oldBytes))
            << what << ", exchanged: " << exchanged << ", killed entering call " << run.calls.back().number;
        RemoveStaleTemporaryFiles(dir.Path());
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"race.csv"}) << what;
    };
    for (std::size_t at = 1; at <= 4 * whole.calls.size(); ++at) {
        WriteFileBytes(target, oldBytes);
        const TracedRun run = RunTraced(argv, [at](const std::vector<Call> &calls) { return calls.size() == at; });
        if (!run.killed)
            break;
        check(run, "call " + std::to_string(at));
    }
    const struct
    {
        const char *name;
        bool (*kind)(const Call &);
        int nth;
    } steps[] = {{"the file's flush", IsFlush, 1},
                 {"the exchange", IsExchange, 1},
                 {"the folder's flush", IsFlush, 2},
                 {"the old file's removal", IsRemoval, 1}};
    for (const auto &step : steps) {
        WriteFileBytes(target, oldBytes);
        const TracedRun run = RunTraced(argv, [&step](const std::vector<Call> &calls) {
            int seen = 0;
            for (const Call &call : calls)
                seen += step.kind(call) ? 1 : 0;
            return step.kind(calls.back()) && seen == step.nth;
        });
        ASSERT_TRUE(run.killed) << step.name;
        check(run, step.name);
    }
}

} // namespace
