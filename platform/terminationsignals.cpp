#include "platform/terminationsignals.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
// The byte that tells the watching thread to stop; a signal is told by its number.
constexpr char kStop = 0;

// Process-wide, as signal handlers are: the pipe from the handler to the watching thread, one
// for the whole process. It stays open for the process's life: a handler still running on some
// thread as the signals are given back must find a pipe there, never a descriptor that
// meanwhile names a file.
int g_pipe[2] = {-1, -1};
struct sigaction g_earlier[kSignals.size()];
bool g_installed[kSignals.size()] = {};

// Only what is safe in a signal handler: one write to the pipe, errno left as it was.
void OnSignal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    const ssize_t written = ::write(g_pipe[1], &number, 1);
    static_cast<void>(written);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(Handler handler) : m_handler(std::move(handler))
{
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    m_thread = std::thread([this] { Watch(); });
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction earlier {};
        if (::sigaction(kSignals[i], nullptr, &earlier) != 0 || earlier.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        g_installed[i] = ::sigaction(kSignals[i], &action, &g_earlier[i]) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_earlier[i], nullptr);
        g_installed[i] = false;
    }
    if (m_thread.joinable()) {
        const ssize_t written = ::write(g_pipe[1], &kStop, 1);
        static_cast<void>(written);
        m_thread.join();
    }
}

void TerminationSignals::Watch()
{
    for (;;) {
        char number = kStop;
        const ssize_t got = ::read(g_pipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || number == kStop)
            return;
        m_handler(number);
    }
}
