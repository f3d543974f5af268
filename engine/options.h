#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Process-wide option values that mirror the settings. The option table fills them at start and
// whatever changes an option sets its value with it, on the window's thread and under the
// race-data mutex, with one exception: the FTP feed's worker switches "EnableFtp" off itself
// when its server cannot be reached, a single word that every reader takes whole. A worker
// reads none of them while the window can change it: what a task needs is copied into it when
// it is made (the live race-data file, the FTP feed's uploads).
// The decoder's reader, which runs for as long as the link is open and must follow a change at
// once, reads what it scores with while it holds the race-data mutex, and single words (its own
// switches: demo mode, sound, the decoder type, the frame's header length; the squelch a timed
// crossing is checked against first) once for the crossing or the pass they decide.

extern std::atomic<std::uint32_t> g_DemoMode;
extern std::atomic<std::uint32_t> g_ShowTOD;
extern std::atomic<std::uint32_t> g_ShowTODDate;
extern std::atomic<std::uint32_t> g_GMTTime;
// While race-to-yellow and scored caution are on, counted crossings leave the standings order.
extern std::atomic<std::uint32_t> g_FreezePlaceScoredCaution;
// Lap counters on the scoreboard count down to the race's lap count.
extern std::atomic<std::uint32_t> g_LapCountdown;
// In races the scoreboard shows the time left, and its race rows carry no lap times.
extern std::atomic<std::uint32_t> g_TimeCountdown;
// In qualifying the scoreboard is refreshed every 100 ms so that its count-up value runs.
extern std::atomic<std::uint32_t> g_CountUpTimer;
// The type-0 scoreboard also carries the second board.
extern std::atomic<std::uint32_t> g_SendDakSP;
// Decimals of lap times in the viewer and lap-receiver outputs.
extern std::atomic<std::uint32_t> g_Precision;
// The lap-receiver output is on: set by the Setup page only once its port opened.
extern std::atomic<std::uint32_t> g_LapReceiverOn;
// The viewer output is on: set by the Setup page from "Network"/"EnableServer" and its check box.
extern std::atomic<std::uint32_t> g_ViewerServerOn;

// The RMonitor feed: its TCP and serial outputs (nothing goes out while both are 0); 1 = the
// registration field carries the transponder id, else the car number; the non-standard flag
// texts of the heartbeat; decimals of its times (0 to 4).
extern std::atomic<std::uint32_t> g_RMonitorTcpOn;
extern std::atomic<std::uint32_t> g_RMonitorSerialOn;
extern std::atomic<std::uint32_t> g_RMonRegField;
extern std::atomic<std::uint32_t> g_RMonNonStandard;
extern std::atomic<std::uint32_t> g_PrecisionRMon;
// The organisation name, sent as the track name. Written and read on the user-interface thread.
extern std::string g_OrgName;

// The options of the operator interface, the exports and the uploads. The texts belong to the
// window's thread; a worker is handed a copy of what it needs when its task is made.

// Last folders of the results commands and of the exports; the upload chooser's results
// folder; the live web data folder; the picture printed with the notes; the back-office file.
// "SaveXMLPath" (default empty) is the folder of the last results XML export.
extern std::string g_OpenPath;
extern std::string g_SavePath;
extern std::string g_AddRacesPath;
extern std::string g_SaveHTMLPath;
extern std::string g_SaveCSVPath;
extern std::string g_SaveXMLPath;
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
// The place printout's layout option, and that of the ALL button's printouts (stored, but taken
// afresh in every run).
extern std::atomic<std::uint32_t> g_PrintWysiwyg1;
extern std::atomic<std::uint32_t> g_PrintWysiwyg2;
// The official results show the racers who did not start ("TRaceResultsGrid"/"ShowDNS").
extern std::atomic<std::uint32_t> g_ShowDns;
// The web address the printouts' footer gives after the maker's name ("MakerWebAddress").
extern std::string g_MakerWebAddress;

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

// The crossing panes hide filtered and deleted crossings (0 or 1): the mirrors of "HideFiltered"
// and "HideDeleted", read when the Timing page initialises.
extern std::atomic<std::uint32_t> g_HideFiltered;
extern std::atomic<std::uint32_t> g_HideDeleted;

// The race duration in minutes of the current assignment list, copied into the race data when
// a session starts.
extern std::atomic<float> g_SessionDuration;

// Decoder ticks per second of every race time: 16000 for the HXA bus decoder type, 65536 for
// every other type. Set from "DecoderType" and by every results file that is read; the
// minimum lap time and the backup window in ticks follow it.
extern std::atomic<std::uint32_t> g_TicksPerSecond;
std::uint32_t TicksPerSecondFor(std::uint32_t decoderType);

// The data root: the working directory recorded at start. Set once before any worker thread
// runs.
extern std::string g_WorkingDir;
