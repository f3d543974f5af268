#pragma once

#include <functional>
#include <string>
#include <vector>

// Private network namespaces for one test, made with iproute2's ip command and removed with
// the object, so that discovery can broadcast on networks of its own and never on the
// machine's. Each namespace starts with its loopback up and nothing else. Namespaces left by
// a test process that died are removed by the next one.
class NetNamespaces
{
public:
    NetNamespaces();
    ~NetNamespaces();
    NetNamespaces(const NetNamespaces &) = delete;
    NetNamespaces &operator=(const NetNamespaces &) = delete;

    // Empty when namespaces could be made, else why not.
    const std::string &Unavailable() const { return m_unavailable; }

    // A new namespace; its name, or empty when it could not be made.
    std::string Add();
    // A veth pair between two namespaces, each end with an address ("10.1.1.1/24") and up.
    bool Connect(const std::string &first, const std::string &firstAddress,
                 const std::string &second, const std::string &secondAddress);
    // Another address on the namespace's end of its veth pair.
    bool AddAddress(const std::string &space, const std::string &address);
    // Sets the namespace's end of its veth pair down (a pulled cable) or up again.
    bool SetLinkUp(const std::string &space, bool up);
    // A route to a network through the namespace's end of its veth pair.
    bool AddRoute(const std::string &space, const std::string &network);

    // Runs the function on a thread of its own inside the namespace; false when the thread
    // could not enter it. Sockets made there stay in the namespace.
    static bool RunIn(const std::string &space, const std::function<void()> &function);

private:
    static bool Ip(const std::vector<std::string> &arguments);

    std::string m_prefix;
    std::string m_unavailable;
    std::vector<std::string> m_spaces;
};
