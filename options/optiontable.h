#pragma once

#include "links/decoderconnect.h"
#include "links/devicediscovery.h"
#include "options/option.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one table of the options: a handle per option of the settings store. The program's
// start-up, tavrick-sh, the pages, the dialogs and the outputs read and set options through
// these handles; the keys and the values the store holds are those the program has always
// written. Section "Miscl" unless said otherwise. Window places, grid column widths and the
// grid font are no options: their windows keep them.
namespace Option {

// Loaded at start, in this order.
extern const NumberOption DecoderType; // 0 bus, 1 ZARN, 2-4 T1-T3; sets the ticks per second
extern const NumberOption DemoMode;
extern const NumberOption BackupInterval; // seconds; the matching window follows the ticks
extern const NumberOption MinTime;        // seconds; the minimum lap follows the ticks
extern const NumberOption MinPower;       // dB; the race data compares half-dB steps
extern const NumberOption MinHits;
extern const TextOption TrackLength; // decimal, in the unit "Metric" gives
extern const NumberOption Metric;
extern const NumberOption CountCaution;
extern const NumberOption CountRestart;
extern const NumberOption RaceToYellow;
extern const NumberOption AutoCaution;
extern const NumberOption UpdateScoreboardScoredCaution;
extern const NumberOption AutoDeleteRestart;
extern const NumberOption UseRaceResultsForLineup;
extern const NumberOption CountFirstCross;
extern const NumberOption CountFirstCrossOnGreen;
extern const NumberOption AutoFinish;
extern const NumberOption LastLap;
extern const NumberOption TwoToGo; // "2ToGo"
extern const TextOption OpenPath;
extern const TextOption SavePath;
extern const TextOption AddRacesPath; // in effect the save folder while it is empty
extern const TextOption SaveHTMLPath;
extern const TextOption SaveCSVPath;
extern const NumberOption ExportXML;
extern const TextOption SaveWebPath;
extern const TextOption PrintImagePath;
extern const NumberOption PrintImage; // not even read while the picture is not there
extern const TextOption BackOfficeDbPath; // "DorvoDBPath"
extern const TextOption OrgName;
extern const NumberOption UseDB;
extern const NumberOption Sound;
extern const NumberOption Precision;
extern const NumberOption PrecisionXML;
extern const NumberOption PrecisionRMon;
extern const NumberOption PrecisionCrossTime;
extern const NumberOption DisplayMode;
extern const NumberOption CountUpTimer;
extern const NumberOption SendDakSP;
extern const NumberOption ShowLeadingZeros;
extern const NumberOption ShowManualTimes;
extern const NumberOption EnableFtp;
extern const TextOption FtpXmlServer;
extern const TextOption FtpXmlServerIP;
extern const TextOption FtpXmlUsername;
extern const TextOption FtpXmlPassword;
extern const TextOption FtpXmlPath;
extern const NumberOption FtpXmlUpdateInterval;
extern const NumberOption TimeCountdown;
extern const NumberOption UseMac; // 0, or the 6 bytes of the unit's MAC address
extern const NumberOption WriteXmlTimes;
extern const NumberOption WriteFtpXmlTimes;
extern const NumberOption RMonNonStandard; // section "RMonitor"
extern const NumberOption FreezePlaceScoredCaution;
extern const NumberOption ShowCautionTimeSpeed;
extern const NumberOption PrintWysiwyg1;
extern const NumberOption ShowTOD;
extern const NumberOption GMTTime;
extern const NumberOption ShowTODDate;
extern const TextOption TimeCorrection; // decimal, days
extern const TextOption SaveXMLPath;
extern const TextOption MakerWebAddress;

// Read by their pages and links where they are used.
extern const NumberOption ViewerEnableServer;   // "Network"/"EnableServer"
extern const NumberOption ViewerPort;           // "Network"/"Port"
extern const NumberOption RMonitorEnableServer; // "RMonitor"/"EnableServer"
extern const NumberOption RMonitorPort;         // "RMonitor"/"Port"
extern const NumberOption RMonitorCommPort;     // "RMonitor"/"Comm Port"
extern const NumberOption RMonitorEnableSerial; // "RMonitor"/"EnableSerial"
extern const NumberOption RMonRegField;         // section "RMonitor"
extern const NumberOption LapReceiverCommPort;     // "PELLORIX"/"Comm Port"
extern const NumberOption LapReceiverEnableSerial; // "PELLORIX"/"EnableSerial"
extern const NumberOption ComPort;
extern const NumberOption ZARNCommType;
extern const NumberOption ReceiverTypeOn;
extern const NumberOption ZarnIPPort;    // "ZARN"/"IPPort"
extern const TextOption ZarnIPAddress;   // "ZARN"/"IPAddress"
extern const NumberOption SignPort;
extern const NumberOption NSignPos;
extern const NumberOption SignOn;
extern const NumberOption SignType;
extern const NumberOption Brightness;
extern const NumberOption LapCountdown;
extern const NumberOption HideFiltered;
extern const NumberOption HideDeleted;
extern const TextOption SplitterLocation;
extern const NumberOption AssignAutoRefresh;
extern const TextOption UploadServer;
extern const TextOption UploadServerIP;
extern const TextOption UploadUsername;
extern const TextOption UploadPassword;
extern const NumberOption PrintLapChart;
extern const NumberOption PrintRaceOrder;
extern const NumberOption PrintWysiwyg2; // stored at each print, never loaded
extern const NumberOption ShowDNS;       // section "TRaceResultsGrid"

} // namespace Option

// Every option, in the table's order.
std::span<const OptionHandle *const> AllOptions();

// The option of a section and key. Without a section, an option of "Miscl" is found first, then
// the only one of that key; null when there is none (or the key is in several sections).
const OptionHandle *FindOption(std::string_view section, std::string_view key);
const OptionHandle *FindOption(std::string_view key);

// Loads every option of the start into its mirror, as the main window does before any page
// exists: a missing key is stored with its default, a number out of range is stored brought
// into range, and the rules that tie two options together are applied.
void LoadOptions();

// The sign writer's board, positions, display mode and leading zeros from the options, as the
// Setup page sets it up when it starts (the port is not opened).
void ApplySignOptions();

// The decoder's place as the options give it.
DecoderEndpoint StoredDecoderEndpoint();

// Where Auto Discover stores the device it found: demo mode off, its address and port.
DeviceServerStore DeviceServerOptions();

// The folders the operator chose for the files the program writes there: the results files,
// the HTML, CSV and XML exports and the live web data (those not set left out).
std::vector<std::string> StoredOutputFolders();

// Every mirror back to its option's default, the store untouched: a fresh start's values.
void ResetOptionsToDefaults();
