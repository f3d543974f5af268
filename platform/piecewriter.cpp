/*
 * Makers hand pieces over in turn order through a short queue, and one thread takes them from the
 * front and writes them to the file outside the lock. The mutex guards the queue, the turn
 * counter, the flags and the emptied strings, which go back to the makers for reuse. Makers and
 * the writing thread wait on one condition variable, so a wakeup goes to all of them. Finish lets
 * the queue drain before it joins the thread.
 */
#include "platform/piecewriter.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

namespace {

// Enough for the writer to keep the file busy while the next piece is made.
constexpr std::size_t kWaitingPieces = 2;

} // namespace

// The thread uses the other members as soon as it starts, so m_thread must stay declared last,
// built after them.
PieceWriter::PieceWriter(FileReplacement &file) : m_file(file), m_thread([this] { Run(); }) {}

PieceWriter::~PieceWriter()
{
    Finish();
}

void PieceWriter::Write(std::size_t turn, std::string &piece)
{
    std::string next;
    {
        std::unique_lock lock(m_mutex);
        // With m_nextTurn at 1, turn 3 sleeps until turns 1 and 2 are queued, even when there is
        // room.
        m_changed.wait(lock, [this, turn] {
            return m_abandoned || (turn == m_nextTurn && m_waiting.size() < kWaitingPieces);
        });
        if (m_abandoned)
            return;
        m_waiting.push_back(std::move(piece));
        ++m_nextTurn;
        if (!m_spare.empty()) {
            next = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    m_changed.notify_all();
    next.clear();
    piece = std::move(next);
}

void PieceWriter::Abandon()
{
    {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
    }
    m_changed.notify_all();
}

int PieceWriter::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_changed.notify_all();
    // The destructor comes here again after an explicit Finish; the thread is then no longer
    // joinable.
    if (m_thread.joinable())
        m_thread.join();
    return m_error;
}

void PieceWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_finishing; });
        if (m_waiting.empty())
            return;
        std::string piece = std::move(m_waiting.front());
        m_waiting.pop_front();
        // The disk starts on the file only once every piece was handed over: a start may wait
        // for a busy disk, and a maker waiting for its turn (the window's thread, holding the
        // race data) would wait with it.
        const bool lastPieces = m_finishing;
        lock.unlock();
        const int error = m_file.Write(piece);
        if (lastPieces)
            m_file.StartFlush();
        lock.lock();
        m_error = error;
        m_spare.push_back(std::move(piece));
        m_changed.notify_all();
    }
}

void MakePieces(PieceWriter &writer, std::size_t firstTurn, std::size_t count, std::size_t makers,
                const std::function<void(std::size_t index, std::string &piece)> &make)
{
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto makeSome = [&] {
        try {
            std::string piece;
            for (std::size_t at = next++; at < count; at = next++) {
                make(at, piece);
                writer.Write(firstTurn + at, piece);
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            // Without this, makers of later turns would wait forever for the turn that never
            // comes.
            writer.Abandon();
        }
    };
    {
        std::vector<std::jthread> helpers;
        // The calling thread is a maker too: 4 makers and 3 pieces give 2 helpers.
        for (std::size_t helper = 1; helper < std::min(makers, count); ++helper)
            helpers.emplace_back(makeSome);
        makeSome();
    }
    if (failure)
        std::rethrow_exception(failure);
}
