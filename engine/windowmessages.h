#pragma once

#include "platform/appmessages.h"
#include "platform/controlnotify.h"

#include <atomic>
#include <cstdint>

// The ids of the program's own window messages. They keep their numbers, so that every
// sender and handler (the engine, the links, the pages, the test shell) uses these constants.

// The notices of a session's parts, posted (never sent) to the session's notice target, which
// the session hands each poster; the session runs what follows on its loop (Session,
// sessionnotices.cpp):
//   WM_DECODER_PASSINGS   the decoder link's protocols and demo source after new crossings, the
//                         Assign page's take-over while a session is timed, the Setup page's
//                         demo-mode switch
//   WM_DECODER_NOT_FOUND  the decoder's connection at start (ConnectDecoder), the Setup page
//   WM_DECODER_HAS_DATA   the ZARN and bus protocols, when the decoder holds a timed session
//   WM_DECODER_STATUS     the protocols after a status report, device discovery, the Setup page
//   WM_DECODER_ERRORS     the decoder link, for a CRC error or a gap in the sequence
//   WM_DECODER_LINK_LOST  the decoder link, when a TCP read or write fails (wParam 1)
//   WM_SIGN_PORT_LOST     the scoreboard writer's line, when its port is gone
// WM_LAST_CROSSING is sent by the engine to the session's crossing target for each crossing it
// publishes; WM_CONNECT_DECODER is the main window's own, posted to itself once at start;
// nothing posts WM_SELECT_EVENT.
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

// From a socket session to the window that owns it (the RMonitor feed's sockets).
inline constexpr std::uint32_t WM_SOCKET_EVENT = 0x9234;

// The main window, set while it initialises and cleared when it goes: the window's own record
// of itself. No part of a session posts to it; their notices go to the session.
extern std::atomic<MessageTarget *> g_pMainDlg;
