/*
 * Defines the interface's option values, each number starting at the default that the loader's
 * table gives it, so a read before loading sees what an empty store would give.
 */
#include "ui/processoptions.h"

std::string g_OpenPath;
std::string g_SavePath;
std::string g_AddRacesPath;
std::string g_SaveHTMLPath;
std::string g_SaveCSVPath;
std::string g_SaveWebPath;
std::string g_PrintImagePath;
std::string g_BackOfficeDbPath;

// The numbers are atomic so that other threads can read them while the interface changes them.
std::atomic<std::uint32_t> g_UseBackOfficeDb{0};
std::atomic<std::uint32_t> g_PrecisionXML{3};
std::atomic<std::uint32_t> g_PrecisionCrossTime{0};
std::atomic<std::uint32_t> g_ShowLeadingZeros{0};
std::atomic<std::uint32_t> g_ShowManualTimes{0};
std::atomic<std::uint32_t> g_WriteXmlTimes{0};
std::atomic<std::uint32_t> g_WriteFtpXmlTimes{0};
std::atomic<std::uint32_t> g_ShowCautionTimeSpeed{0};
std::atomic<std::uint32_t> g_PrintWysiwyg1{0};

std::atomic<std::uint32_t> g_EnableFtp{0};
std::string g_FtpXmlServer;
std::string g_FtpXmlServerIP;
std::string g_FtpXmlUsername;
std::string g_FtpXmlPassword;
std::string g_FtpXmlPath;
std::atomic<std::uint32_t> g_FtpXmlUpdateInterval{5};
