#pragma once

#include <functional>
#include <thread>

// The signals that ask a desktop program to end (SIGTERM of a logout, a shutdown or `kill`;
// SIGINT of Ctrl+C in its terminal; SIGHUP of its terminal going away), caught for as long as
// the object lives: each one calls the function given, on a thread of its own, in place of
// ending the process at once, so that the program can end as its own Exit ends it. A signal
// that the program was started ignoring (SIGINT and SIGHUP of a job started with nohup or in
// the background) stays ignored. Gone, the signals' earlier actions come back.
//
// One object at a time in a process.
class TerminationSignals
{
public:
    using Handler = std::function<void(int signal)>;
    explicit TerminationSignals(Handler handler);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    // Whether the signals are caught (a pipe or a thread could not be made otherwise).
    bool Caught() const { return m_thread.joinable(); }

private:
    void Watch();

    Handler m_handler;
    std::thread m_thread;
};
