#pragma once

#include "platform/appmessages.h"

#include <cstdint>

// The two messages by which a control tells its owner what happened, with their numbers kept.
inline constexpr std::uint32_t WM_NOTIFY = 0x004E;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;

// Sent by a browse edit to its owner after every browse (wParam: chosen 1 or cancelled 2; lParam
// the control).
inline constexpr std::uint32_t WM_BROWSE_CHANGED = 6000;

// Posted (wParam 0, lParam 0) by a tab control to the pages when the operator changes the tab:
// first hidden to the page that goes, then shown to the page that comes.
inline constexpr std::uint32_t WM_PAGE_SHOWN = 5001;
inline constexpr std::uint32_t WM_PAGE_HIDDEN = 5002;

// wParam of WM_COMMAND: the control or command id in the low word, the notification code in the
// high word.
constexpr WPARAM MakeCommandParam(std::uint32_t id, std::uint32_t code = 0)
{
    return static_cast<WPARAM>((id & 0xFFFFu) | ((code & 0xFFFFu) << 16));
}

// The first member of every record that WM_NOTIFY points to with its lParam. The record lives on
// the sender's stack, so WM_NOTIFY is always sent, never posted. The layout (window, id, code)
// is the one every control's notification shares, so an owner reads the code of any of them.
struct NotifyHeader
{
    void *hwndFrom = nullptr; // the control that notifies
    int idFrom = 0;           // its control id
    int code = 0;
};
