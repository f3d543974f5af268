#pragma once

#include "platform/appmessages.h"
#include "platform/controlnotify.h"

#include <atomic>
#include <cstdint>

// The ids of the program's own window messages. They keep their numbers, so that every
// sender and handler (the engine, the links, the pages, the test shell) uses these constants.

// To the main window.
inline constexpr std::uint32_t WM_DECODER_PASSINGS = 5000;
inline constexpr std::uint32_t WM_DECODER_NOT_FOUND = 5003;
inline constexpr std::uint32_t WM_DECODER_HAS_DATA = 5004;
inline constexpr std::uint32_t WM_SELECT_EVENT = 5006;
inline constexpr std::uint32_t WM_LAST_CROSSING = 5009;
inline constexpr std::uint32_t WM_DECODER_STATUS = 5010;
inline constexpr std::uint32_t WM_CONNECT_DECODER = 5011;
inline constexpr std::uint32_t WM_DECODER_ERRORS = 5012;
inline constexpr std::uint32_t WM_DECODER_LINK_LOST = 5013;
inline constexpr std::uint32_t WM_SIGN_PORT_LOST = 5014;

// Between controls and pages (the others are in platform/controlnotify.h).
inline constexpr std::uint32_t WM_SOCKET_EVENT = 0x9234;

// The main window, set while it initialises and before the decoder link opens; the decoder
// link and the sign writer post their notifications to it from their threads (each crossing
// goes to the session instead, through the target the session gives its engine). The test
// shell registers itself here in place of the window.
extern std::atomic<MessageTarget *> g_pMainDlg;
