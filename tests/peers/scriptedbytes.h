#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Bytes played to a protocol's reader in place of the channel: its source gives the next one
// into *byte and 1, or 0 once all were taken, as a reader's byte source does.
class ScriptedBytes
{
public:
    void Add(const std::string &bytes) { m_bytes += bytes; }
    std::function<int(char *byte)> Source()
    {
        return [this](char *byte) {
            if (m_next >= m_bytes.size())
                return 0;
            *byte = m_bytes[m_next++];
            return 1;
        };
    }
    std::size_t Taken() const { return m_next; }
    bool Drained() const { return m_next >= m_bytes.size(); }

private:
    std::string m_bytes;
    std::size_t m_next = 0;
};
