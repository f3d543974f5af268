#pragma once

#include "platform/appmessages.h"

#include <cstdint>

// What a window shows of the notices that the session's parts post to the session (the
// decoder link, the scoreboard writer, the Assign page's take-over, the Setup page): the
// session runs every step that follows them itself and tells this only what is shown. Every
// step has a default that shows nothing, so that a session without a window (tavrick-sh) runs
// the same steps.
class SessionNoticeView
{
public:
    virtual ~SessionNoticeView() = default;

    // Every notice as it comes in, before the session acts on it.
    virtual void NoticeArrived(std::uint32_t message, WPARAM wParam, LPARAM lParam) {}
    // New crossings came in, and the session follows them now (the scoreboard, the laps to
    // go with the finish by laps, the line-up, the transponder check), at its own pace, a few
    // dozen times a second however many come: the decoder's device status while the Setup page
    // is shown.
    virtual void ShowNewPassings() {}
    // The decoder reported its status; the session's commands have taken it.
    virtual void ShowDecoderStatus() {}
    // The decoder counted CRC errors or sequence gaps (shown at the same pace).
    virtual void ShowDecoderErrors() {}
    // The decoder's units are known no more (the link was lost).
    virtual void ShowDeviceStatus() {}
    // The scoreboard's port went away: its output shows as switched off.
    virtual void ShowSignPortLost() {}
    // The session the decoder holds is being brought back: the Timing page is brought forward
    // before, and its FTP feed's timer started after.
    virtual void ShowRecoveringSession() {}
    virtual void StartFtpTimer() {}
};
