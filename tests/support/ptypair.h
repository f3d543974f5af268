#pragma once

#include <string>

// A pseudo-terminal standing in for a serial device: the code under test opens SlavePath() as
// its port, and the test plays the device on the master side.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    const std::string &SlavePath() const { return m_slavePath; }
    bool IsOpen() const { return m_master >= 0; }

    void Write(const std::string &bytes);
    // Reads until `count` bytes came or the time ran out; returns what came.
    std::string Read(std::size_t count, int timeoutMs);
    // Whatever arrives within the time.
    std::string ReadAvailable(int timeoutMs);
    // Hangs the device up, as an unplugged adapter does.
    void CloseMaster();
    // Holds the line by flow control, as a device that asks to wait does: nothing written to
    // the slave gets through, and a write there finds no room, until Release. Called before
    // the code under test opens the port (it opens its ports exclusive).
    void Hold();
    void Release();

private:
    int m_master = -1;
    int m_held = -1;
    std::string m_slavePath;
};
