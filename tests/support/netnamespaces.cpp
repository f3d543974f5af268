/*
 * Drives the ip command to build small networks for a test. The constructor clears away namespaces
 * whose process is gone, then tries one out and notes in m_unavailable what stands in the way.
 * Names tie the steps together: the process id in a namespace's name tells whose it is, and the
 * number at its end names its veth end.
 */
#include "tests/support/netnamespaces.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr const char *kPrefix = "tvk-disc-";
constexpr const char *kNamespaceDir = "/run/netns";

bool ProcessIsAlive(pid_t pid)
{
    // Signal 0 only checks; EPERM means that the process exists but may not be signalled by this
    // one.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

std::string EndName(const std::string &space)
{
    // "tvk-disc-1234-2" gives "veth2", which stays within the kernel's 15 characters for an
    // interface name.
    return "veth" + space.substr(space.rfind('-') + 1);
}

} // namespace

bool NetNamespaces::Ip(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv{const_cast<char *>("ip")};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait; going on then would read the initial status 0 as success.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

NetNamespaces::NetNamespaces() : m_prefix(kPrefix + std::to_string(::getpid()) + "-")
{
    // What a test process that was killed left behind.
    if (DIR *dir = ::opendir(kNamespaceDir)) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind(kPrefix, 0) != 0)
                continue;
            // atoi stops at the next dash: "tvk-disc-1234-0" gives 1234. A name without a number
            // gives 0 and is left alone.
            const pid_t owner = static_cast<pid_t>(std::atoi(name.c_str() + std::strlen(kPrefix)));
            if (owner > 0 && !ProcessIsAlive(owner))
                Ip({"netns", "delete", name});
        }
        ::closedir(dir);
    }
    if (::geteuid() != 0) {
        m_unavailable = "making network namespaces needs root (CAP_SYS_ADMIN)";
        return;
    }
    // The probe stays in m_spaces as number 0, so the first namespace a test adds is number 1, and
    // the destructor removes the probe with the rest.
    const std::string probe = Add();
    if (probe.empty()) {
        m_unavailable = "\"ip netns add\" failed (no iproute2, or namespaces not allowed in "
                        "this container)";
        return;
    }
    if (!RunIn(probe, [] {}))
        m_unavailable = "a thread cannot enter a network namespace here (setns refused)";
}

NetNamespaces::~NetNamespaces()
{
    // Deleting a namespace removes the veth ends inside it, and with them their peers.
    for (const std::string &space : m_spaces)
        Ip({"netns", "delete", space});
}

std::string NetNamespaces::Add()
{
    const std::string name = m_prefix + std::to_string(m_spaces.size());
    if (!Ip({"netns", "add", name}))
        return {};
    m_spaces.push_back(name);
    Ip({"-n", name, "link", "set", "lo", "up"});
    return name;
}

bool NetNamespaces::Connect(const std::string &first, const std::string &firstAddress,
                            const std::string &second, const std::string &secondAddress)
{
    const std::string a = EndName(first);
    const std::string b = EndName(second);
    return Ip({"link", "add", "name", a, "netns", first, "type", "veth", "peer", "name", b,
               "netns", second}) &&
           Ip({"-n", first, "addr", "add", firstAddress, "broadcast", "+", "dev", a}) &&
           Ip({"-n", second, "addr", "add", secondAddress, "broadcast", "+", "dev", b}) &&
           Ip({"-n", first, "link", "set", a, "up"}) && Ip({"-n", second, "link", "set", b, "up"});
}

bool NetNamespaces::AddAddress(const std::string &space, const std::string &address)
{
    return Ip({"-n", space, "addr", "add", address, "broadcast", "+", "dev", EndName(space)});
}

// The kernel drops the routes through a link that goes down, and setting it up brings back only
// those of its addresses: a route from AddRoute must be added again.
bool NetNamespaces::SetLinkUp(const std::string &space, bool up)
{
    return Ip({"-n", space, "link", "set", EndName(space), up ? "up" : "down"});
}

bool NetNamespaces::AddRoute(const std::string &space, const std::string &network)
{
    return Ip({"-n", space, "route", "add", network, "dev", EndName(space)});
}

bool NetNamespaces::RunIn(const std::string &space, const std::function<void()> &function)
{
    bool entered = false;
    // setns moves only the calling thread, so the caller stays in its own namespace. An exception
    // must not leave the function, since on this thread it would end the process.
    std::thread worker([&] {
        const int handle = ::open((std::string(kNamespaceDir) + "/" + space).c_str(),
                                  O_RDONLY | O_CLOEXEC);
        entered = handle >= 0 && ::setns(handle, CLONE_NEWNET) == 0;
        if (handle >= 0)
            ::close(handle);
        if (entered)
            function();
    });
    worker.join();
    return entered;
}
