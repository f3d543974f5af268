#pragma once

#include "engine/texthelpers.h"

#include <algorithm>
#include <cstddef>
#include <string>

// The lines of a long file made in place at the end of a text, each in room enough for the
// longest line there could be, without a copy a line (a long race's lap-times files have a
// million lines): the text is made longer ahead of the lines, a step at a time, and cut to what
// they took at the end. A text made again for each file of a set keeps the room of the largest.
class LinesInPlace
{
public:
    // Room for the longest line: three numbers, the most a line holds, and its few other bytes.
    static constexpr std::size_t kLineRoom = 3 * kNumberTextRoom;

    // The lines follow what the text holds; expectedBytes: about what they will take.
    LinesInPlace(std::string &text, std::size_t expectedBytes) : m_text(text), m_used(text.size())
    {
        m_text.resize(m_used + expectedBytes + kLineRoom);
    }
    LinesInPlace(const LinesInPlace &) = delete;
    LinesInPlace &operator=(const LinesInPlace &) = delete;
    ~LinesInPlace() { m_text.resize(m_used); }

    // Where the next line goes, with kLineRoom bytes of room.
    char *Room()
    {
        if (m_text.size() - m_used < kLineRoom)
            m_text.resize(std::max(2 * m_text.size(), m_used + kLineRoom));
        return m_text.data() + m_used;
    }
    // The line ends here.
    void Took(const char *end) { m_used = static_cast<std::size_t>(end - m_text.data()); }

private:
    std::string &m_text;
    std::size_t m_used;
};
