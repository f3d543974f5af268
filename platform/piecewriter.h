#pragma once

#include "platform/files.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The pieces of a file replacement written on a thread of their own, in the order of their
// turns (0, 1, 2 ...): the callers make the next pieces, one thread or several, while the
// system takes the last one. A piece handed before its turn waits until the pieces before it
// are taken, and a few pieces wait for the file at most, so that a long text is never held
// whole. The first error of the file sticks as FileReplacement keeps it; the caller commits
// after Finish. A file flushed at its commit starts for the disk once every piece is handed
// over.
class PieceWriter
{
public:
    explicit PieceWriter(FileReplacement &file);
    ~PieceWriter();
    PieceWriter(const PieceWriter &) = delete;
    PieceWriter &operator=(const PieceWriter &) = delete;

    // Takes the piece of the turn and hands back in its place an empty text with room kept, to
    // fill next. Every turn is handed once.
    void Write(std::size_t turn, std::string &piece);
    // A caller that cannot make its piece lets the others go: the pieces still waiting for
    // their turn are dropped, and the file is not to be committed.
    void Abandon();
    // Waits until every piece taken is in the file: 0, or the errno value of the first failure.
    int Finish();

private:
    void Run();

    FileReplacement &m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_waiting;
    std::vector<std::string> m_spare;
    std::size_t m_nextTurn = 0;
    bool m_finishing = false;
    bool m_abandoned = false;
    int m_error = 0;
    std::thread m_thread;
};

// Makes the pieces 0 .. count - 1 on a few threads at once, this one among them, and hands piece
// `index` to the writer at turn firstTurn + index. A maker that fails (out of memory) abandons the
// writer, so that the others go, and the first failure is thrown here once every maker has ended.
void MakePieces(PieceWriter &writer, std::size_t firstTurn, std::size_t count, std::size_t makers,
                const std::function<void(std::size_t index, std::string &piece)> &make);
