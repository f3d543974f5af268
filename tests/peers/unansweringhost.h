#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

// A listener on 127.0.0.1 whose queue of connections is full: the host drops every further
// request, so a connection to it is never answered.
class UnansweringHost
{
public:
    UnansweringHost()
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr *>(&address), size);
        listen(m_listener, 0);
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        port = ntohs(address.sin_port);
        // Fill the queue (the connects that get no answer stay pending).
        for (int i = 0; i < 3; ++i) {
            const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(filler, reinterpret_cast<sockaddr *>(&address), size);
            m_fillers.push_back(filler);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~UnansweringHost()
    {
        for (int filler : m_fillers)
            close(filler);
        close(m_listener);
    }
    UnansweringHost(const UnansweringHost &) = delete;
    UnansweringHost &operator=(const UnansweringHost &) = delete;

    int port = 0;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
};
