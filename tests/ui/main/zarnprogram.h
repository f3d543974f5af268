#pragma once

#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/scopedenv.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The real program (the driver) at the timing desk, in a data folder of its own, against a ZARN
// decoder on loopback TCP that answers its status requests: for the tests that kill the program
// or end it and start it again in the same folder, the decoder timing on meanwhile. A test that
// gives the decoder work referring to its own state declares this after that state, so that the
// decoder's thread has stopped before the state goes.
class ZarnProgram
{
public:
    ZarnProgram();
    ~ZarnProgram();

    ZarnDecoderPeer &Decoder() { return m_decoder; }
    const TempDir &Dir() const { return m_dir; }
    // Before the first launch: an option of "Miscl".
    void Setting(const char *key, std::uint32_t value);

    // The program started with the arguments (such as the answers to its first questions); the
    // decoder tells it who it is once it asks on its new connection.
    void Launch(const std::vector<std::string> &arguments = {});
    bool Running() const { return m_program != nullptr; }
    // SIGKILL, as a power cut or a second crash leaves it.
    void Kill();
    // SIGTERM (a logout, a shutdown); EndedAfterTerminate waits for the end and tells the exit
    // status.
    void Terminate() { m_program->Terminate(); }
    int EndedAfterTerminate();

    void Send(const std::string &line);
    // The command's answer: the first line starting with the key.
    std::string Command(const std::string &command, const std::string &key);
    // The next line that is no box; a box is kept (Boxes).
    std::string NextLine();
    // Until a box that begins so has come (kept, or among the lines still to come).
    bool WaitForBox(const std::string &start);
    const std::vector<std::string> &Boxes() const { return m_boxes; }
    // The flag, the log and the standings, as the program shows them now.
    std::vector<std::string> Dump();

    // The decoder's counter the recovery file holds, 0 before there is one.
    std::uint32_t RecoveryCounter() const;

private:
    // One line; a box is kept.
    std::string ReadOne();

    TempDir m_dir;
    ScopedEnv m_platform;
    ScopedEnv m_config;
    ZarnDecoderPeer m_decoder;
    std::unique_ptr<ShellProcess> m_program;
    std::vector<std::string> m_boxes;
};
