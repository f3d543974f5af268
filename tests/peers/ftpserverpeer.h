#pragma once

#include "tests/support/tempdir.h"

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

// A real FTP server on 127.0.0.1 (Debian's python3-pyftpdlib, run from ftpserver.py) serving a
// fresh temporary folder, for the tests of everything that talks FTP. It is started as a
// process of its own and stopped by its process id; it can be stopped and started again on
// the same port, as a server that restarts. Every command it receives is logged (the PASS
// argument never), so a test can tell what reached it and what did not.
class FtpServerPeer
{
public:
    struct User
    {
        std::string name;
        std::string password;
        bool mayWrite = true;
    };

    // An entry the listings show that is not on the disk.
    struct ListedEntry
    {
        // As the client sees it: "/" or "/EVENT".
        std::string folder;
        std::string name;
        bool isFolder = false;
    };

    struct Options
    {
        std::vector<User> users;
        // Bytes per second each way on every data connection; 0: no limit.
        int throttle = 0;
        // Accepts connections and never says a word, as a server that hangs.
        bool silent = false;
        std::vector<ListedEntry> listed = {};
        // A LIST of a folder whose path holds this text is never answered.
        std::string unansweredListing = {};
        // A server of the older kind: names are Latin-1 bytes on the wire, and its FEAT does
        // not offer "UTF8" (without it: UTF-8, "UTF8" offered).
        bool latin1 = false;
    };

    explicit FtpServerPeer(Options options);
    ~FtpServerPeer();
    FtpServerPeer(const FtpServerPeer &) = delete;
    FtpServerPeer &operator=(const FtpServerPeer &) = delete;

    // True once the server listens.
    bool Start();
    void Stop();
    bool Running() const { return m_pid > 0; }
    int Port() const { return m_port; }

    // The folder the users see as "/", on disk.
    const std::string &Root() const { return m_root.Path(); }
    std::string RootFile(const std::string &name) const { return m_root.File(name); }

    // The lines logged so far: "CMD <command> <argument>" and "EVENT <name> <detail>".
    std::vector<std::string> Log() const;
    // How many logged lines begin with the text.
    int Count(const std::string &prefix) const;
    // Waits until that many lines begin with the text, by default as long as a machine many
    // times slower than a quiet one could need.
    bool WaitFor(const std::string &prefix, int count,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) const;

private:
    Options m_options;
    TempDir m_root;
    TempDir m_work;
    pid_t m_pid = -1;
    int m_port = 0;
};
