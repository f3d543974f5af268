#pragma once

#include "platform/files.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The pieces of a file replacement written on a thread of their own, in their order: the caller
// makes the next piece while the system takes the last one. A few pieces wait at most, so that
// a long text is never held whole; a caller faster than the file waits for room. The first
// error of the file sticks as FileReplacement keeps it; the caller commits after Finish.
class PieceWriter
{
public:
    explicit PieceWriter(FileReplacement &file);
    ~PieceWriter();
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    // Takes the piece and hands back in its place an empty text with room kept, to fill next.
    void Write(std::string &piece);
    // Waits until every piece taken is in the file: 0, or the errno value of the first failure.
    int Finish();

private:
    void Run();

    FileReplacement &m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_waiting;
    std::vector<std::string> m_spare;
    bool m_finishing = false;
    int m_error = 0;
    std::thread m_thread;
};
