/*
 * Cuts the byte stream from a pseudo-terminal into records that end at CR or CR LF. Both reading
 * methods append what arrives to m_partial and let Split move the finished records off its front.
 * The bytes of an unfinished record stay there between calls, so the next call goes on where the
 * last one stopped.
 */
#include "tests/peers/signlinepeer.h"

#include <chrono>

std::vector<std::string> SignLinePeer::Records(std::size_t atLeast, int timeoutMs, int quietMs)
{
    std::vector<std::string> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pty.IsOpen() && records.size() < atLeast &&
           std::chrono::steady_clock::now() < deadline) {
        const std::string bytes = m_pty.Read(1, 10);
        m_partial += bytes;
        // A read that brings nothing ends the burst, so a CR at the very end of m_partial then
        // counts as a whole record. After a read with bytes it still waits for a possible LF.
        Split(records, bytes.empty());
    }
    while (m_pty.IsOpen()) {
        // Whatever follows within the quiet time belongs to the same burst.
        std::string bytes = m_pty.Read(1, quietMs);
        if (bytes.empty())
            break;
        m_partial += bytes;
        Split(records, false);
    }
    Split(records, true);
    return records;
}

std::vector<std::string> SignLinePeer::RecordsUntil(const std::string &mark, int timeoutMs)
{
    std::vector<std::string> records;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_pty.IsOpen() && std::chrono::steady_clock::now() < deadline) {
        m_partial += m_pty.Read(1, 10);
        Split(records, false);
        if (!records.empty() && records.back() == mark) {
            records.pop_back();
            return records;
        }
    }
    Split(records, true);
    return records;
}

void SignLinePeer::Split(std::vector<std::string> &records, bool atEnd)
{
    for (;;) {
        const auto cr = m_partial.find('\r');
        if (cr == std::string::npos)
            return;
        // The LF of a CR LF may still be on its way; wait for the next byte unless the burst
        // is over.
        if (cr + 1 == m_partial.size() && !atEnd)
            return;
        // With "AB\r\nC" the CR is at 2 and end is 4, so "AB\r\n" moves out and "C" stays. With
        // "AB\rC" end is 3.
        const std::size_t end = cr + 1 < m_partial.size() && m_partial[cr + 1] == '\n' ? cr + 2 : cr + 1;
        records.push_back(m_partial.substr(0, end));
        m_partial.erase(0, end);
    }
}
