#pragma once

#include "tests/support/ptypair.h"

#include <cstddef>
#include <string>
#include <vector>

// The scoreboard at the far end of a sign line: a pseudo-terminal whose slave the sign writer
// opens as its port. It splits what arrives into records, each kept with its terminator: a
// record ends at CR, and an LF right after that CR belongs to the same record (the type-0 sign
// ends its records in CR LF, every other sign type in CR alone).
class SignLinePeer
{
public:
    const std::string &PortPath() const { return m_pty.SlavePath(); }

    // Waits until at least `atLeast` records are complete or the time runs out, then keeps
    // reading until the line has been quiet for `quietMs`. Returns the complete records and
    // keeps a partial one for the next call.
    std::vector<std::string> Records(std::size_t atLeast, int timeoutMs = 30000, int quietMs = 40);
    // Reads until the record `mark` is complete and returns the records before it; all of
    // them when the mark does not come within the time.
    std::vector<std::string> RecordsUntil(const std::string &mark, int timeoutMs = 30000);
    // Bytes of a record that has not ended yet.
    const std::string &Partial() const { return m_partial; }

    // Unplugs the sign.
    void HangUp() { m_pty.CloseMaster(); }
    // The sign holds the line by flow control (before the port is opened), and lets it go.
    void Hold() { m_pty.Hold(); }
    void Release() { m_pty.Release(); }

private:
    // Moves every complete record out of the partial text.
    void Split(std::vector<std::string> &records, bool atEnd);

    PtyPair m_pty;
    std::string m_partial;
};
