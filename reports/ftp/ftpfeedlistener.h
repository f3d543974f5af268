#pragma once

#include <cstdint>
#include <string>

// The feed's transfer statistics, as the Setup page shows them.
struct FtpFeedStats
{
    std::uint64_t bytesTotal = 0;
    std::uint64_t bytesLast = 0;
    std::string lastError;
};

// "Total Uploaded: %u KB\r\nLast: %u KB\r\nLast error: %s", the counters in whole KB.
std::string FormatUploadStats(const FtpFeedStats &stats);

// What the feed tells the Setup page, with its statistics as they stand after it.
struct FtpFeedEvent
{
    enum class Kind {
        // An upload went through: the statistics change and the indicator flashes.
        Uploaded,
        // An error became the last error of the statistics.
        Failed,
        // The connection had been lost and a new one was asked for; `connected` says whether
        // it was made.
        Reconnected,
        // The feed switched itself off ("EnableFtp" is 0): the page clears "Enable FTP".
        SwitchedOff,
    };

    Kind kind = Kind::Uploaded;
    FtpFeedStats stats;
    // Uploaded: the remote file's name; Failed: the error.
    std::string text;
    bool connected = false;
};

// Told of everything the feed does, from the feed's worker thread (and from the thread that
// calls the feed's connect itself). An implementation with a window brings each event to the
// window's thread (queued, never waiting for it) before it touches a control.
class CFtpFeedListener
{
public:
    virtual ~CFtpFeedListener() = default;
    virtual void OnFtpFeedEvent(const FtpFeedEvent &event) = 0;
};
