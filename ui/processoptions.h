#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The options of the operator interface that no engine or link object keeps, each mirrored in
// a process-wide value named after its settings key. The options loader fills them at start;
// the control that edits an option changes the value and writes its key together. The texts
// belong to the user-interface thread; a worker copies what it needs before it starts.

// Last folders of the results commands and of the exports; the upload chooser's results
// folder; the live web data folder; the picture printed with the notes; the back-office file.
extern std::string g_OpenPath;
extern std::string g_SavePath;
extern std::string g_AddRacesPath;
extern std::string g_SaveHTMLPath;
extern std::string g_SaveCSVPath;
extern std::string g_SaveWebPath;
extern std::string g_PrintImagePath;
extern std::string g_BackOfficeDbPath;

// The Assign page shows the back-office database (0 or 1).
extern std::atomic<std::uint32_t> g_UseBackOfficeDb;
// Decimals (0 to 4) of the live web data times and of the crossing times of day.
extern std::atomic<std::uint32_t> g_PrecisionXML;
extern std::atomic<std::uint32_t> g_PrecisionCrossTime;
extern std::atomic<std::uint32_t> g_ShowLeadingZeros;
// Manual crossings' times go into the uploads and the web data.
extern std::atomic<std::uint32_t> g_ShowManualTimes;
// The crossings go into the live web data, and into the FTP feed.
extern std::atomic<std::uint32_t> g_WriteXmlTimes;
extern std::atomic<std::uint32_t> g_WriteFtpXmlTimes;
// The crossing panes show the lap time and speed of caution laps.
extern std::atomic<std::uint32_t> g_ShowCautionTimeSpeed;
// The place printout's layout option.
extern std::atomic<std::uint32_t> g_PrintWysiwyg1;

// The periodic FTP feed of the race data: on/off, the server, the login, the remote folder and
// the seconds between uploads (at least 1). The password is held here in the clear only in
// memory; the store keeps it protected.
extern std::atomic<std::uint32_t> g_EnableFtp;
extern std::string g_FtpXmlServer;
extern std::string g_FtpXmlServerIP;
extern std::string g_FtpXmlUsername;
extern std::string g_FtpXmlPassword;
extern std::string g_FtpXmlPath;
extern std::atomic<std::uint32_t> g_FtpXmlUpdateInterval;
