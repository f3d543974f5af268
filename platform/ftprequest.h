#pragma once

// The library's side of the FTP client: the handle that keeps a client's connection with the
// sockets the library opened for it, and one request with the callbacks the library calls.
// Only the FTP client's own sources include this.

#include "platform/ftpclient.h"

#include <curl/curl.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

// The library's handle that keeps the connection between requests (each request has a handle
// of its own), and the sockets it opened: those are ended before the handle goes, so that
// closing never waits for an answer to QUIT.
struct FtpClient::Handles
{
    CURLM *multi = nullptr;
    std::set<curl_socket_t> sockets;
    // The sockets opened for the request being made: one before its commands is a new
    // control connection.
    int socketsOpened = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The lines of the reply being received.
    std::vector<std::string> replyLines;
    std::string *lastResponse = nullptr;

    Handles() : multi(curl_multi_init()) {}
    ~Handles()
    {
        for (curl_socket_t socket : sockets)
            shutdown(socket, SHUT_RDWR);
        if (multi)
            curl_multi_cleanup(multi);
    }

    static curl_socket_t Open(void *self, curlsocktype, curl_sockaddr *address)
    {
        const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC,
                              address->protocol);
        if (fd < 0)
            return CURL_SOCKET_BAD;
        auto *handles = static_cast<Handles *>(self);
        handles->sockets.insert(fd);
        ++handles->socketsOpened;
        return fd;
    }

    static int Close(void *self, curl_socket_t fd)
    {
        static_cast<Handles *>(self)->sockets.erase(fd);
        return close(fd);
    }

    // Every reply of the server comes here line by line; a reply ends with the line that has
    // a blank after its code.
    static size_t Header(char *data, size_t size, size_t count, void *self)
    {
        auto *handles = static_cast<Handles *>(self);
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                           std::isdigit(static_cast<unsigned char>(line[1])) &&
                           std::isdigit(static_cast<unsigned char>(line[2]));
        if (!coded && handles->replyLines.empty())
            return size * count;
        handles->replyLines.push_back(line);
        if (coded && (line.size() == 3 || line[3] == ' ')) {
            std::string reply;
            for (const std::string &part : handles->replyLines)
                reply += (reply.empty() ? "" : "\r\n") + part;
            *handles->lastResponse = reply;
            handles->replyLines.clear();
        }
        return size * count;
    }
};

// One request to the server: a folder to enter and a file in it (or its listing), the commands
// sent before, and what to upload.
struct FtpClient::Request
{
    bool login = false;
    // Absolute; empty: the request enters no folder.
    std::string folder;
    std::string file;
    std::vector<std::string> commands;
    // A listing's text is gathered here, up to kMaxListingBytes.
    std::string *listing = nullptr;
    bool listingTooLong = false;
    // An upload reads its bytes from here.
    std::function<std::size_t(char *, std::size_t)> read;
    std::uint64_t size = 0;
    const Progress *progress = nullptr;
    // Connections the library had to make for it.
    long connects = 0;
    // The server takes names in UTF-8 once told, and the request's commands begin with
    // telling it.
    bool namesInUtf8 = false;
    bool saysUtf8 = false;
    // It stopped before its first command: the library had to make a new connection, which
    // has not been told.
    bool newConnectionUntold = false;
    Handles *handles = nullptr;

    static int BeforeCommands(void *self, char *, char *, int, int)
    {
        auto *request = static_cast<Request *>(self);
        if (request->namesInUtf8 && !request->saysUtf8 && request->handles->socketsOpened > 0) {
            request->newConnectionUntold = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    static size_t Read(char *buffer, size_t size, size_t count, void *self)
    {
        return static_cast<Request *>(self)->read(buffer, size * count);
    }

    static size_t Discard(char *, size_t size, size_t count, void *) { return size * count; }

    // Far more than any folder of the system holds (10 000 entries take under 1 MiB), so that
    // a server that sends without end cannot take the program's memory.
    static constexpr std::size_t kMaxListingBytes = 64 * 1024 * 1024;

    static size_t Collect(char *data, size_t size, size_t count, void *self)
    {
        auto *request = static_cast<Request *>(self);
        const std::size_t bytes = size * count;
        if (request->listing->size() + bytes > kMaxListingBytes) {
            request->listingTooLong = true;
            return 0;
        }
        request->listing->append(data, bytes);
        return bytes;
    }

    static int Transfer(void *self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
    {
        auto *request = static_cast<Request *>(self);
        if (request->progress && *request->progress)
            (*request->progress)(static_cast<std::uint64_t>(sent),
                                 static_cast<std::uint64_t>(total));
        return 0;
    }
};
