/*
 * Defines the option values with what they hold until something stores another, and maps a decoder
 * type to its tick rate. The numbers and switches are atomics, so another thread reads a single
 * one whole, but two read in a row may come from different moments. The texts are plain strings
 * without that protection, so reading one must not overlap writing it.
 */
#include "engine/options.h"

std::atomic<std::uint32_t> g_DemoMode{0};
std::atomic<std::uint32_t> g_ShowTOD{0};
std::atomic<std::uint32_t> g_ShowTODDate{0};
std::atomic<std::uint32_t> g_GMTTime{0};
std::atomic<std::uint32_t> g_FreezePlaceScoredCaution{0};
std::atomic<std::uint32_t> g_LapCountdown{0};
std::atomic<std::uint32_t> g_TimeCountdown{0};
std::atomic<std::uint32_t> g_CountUpTimer{0};
std::atomic<std::uint32_t> g_SendDakSP{0};
std::atomic<std::uint32_t> g_Precision{3};
std::atomic<std::uint32_t> g_LapReceiverOn{0};
std::atomic<std::uint32_t> g_RMonitorTcpOn{0};
std::atomic<std::uint32_t> g_RMonitorSerialOn{0};
std::atomic<std::uint32_t> g_RMonRegField{1};
std::atomic<std::uint32_t> g_RMonNonStandard{0};
std::atomic<std::uint32_t> g_PrecisionRMon{3};
std::string g_OrgName;
std::atomic<std::uint32_t> g_ViewerServerOn{0};
std::string g_OpenPath;
std::string g_SavePath;
std::string g_AddRacesPath;
std::string g_SaveHTMLPath;
std::string g_SaveCSVPath;
std::string g_SaveXMLPath;
std::string g_SaveWebPath;
std::string g_PrintImagePath;
std::string g_MakerWebAddress = "www.corvanel.com";
std::string g_BackOfficeDbPath;

std::atomic<std::uint32_t> g_UseBackOfficeDb{0};
std::atomic<std::uint32_t> g_PrecisionXML{3};
std::atomic<std::uint32_t> g_PrecisionCrossTime{0};
std::atomic<std::uint32_t> g_ShowLeadingZeros{0};
std::atomic<std::uint32_t> g_ShowManualTimes{0};
std::atomic<std::uint32_t> g_WriteXmlTimes{0};
std::atomic<std::uint32_t> g_WriteFtpXmlTimes{0};
std::atomic<std::uint32_t> g_ShowCautionTimeSpeed{0};
std::atomic<std::uint32_t> g_PrintWysiwyg1{0};
std::atomic<std::uint32_t> g_PrintWysiwyg2{0};
std::atomic<std::uint32_t> g_ShowDns{0};

std::atomic<std::uint32_t> g_EnableFtp{0};
std::string g_FtpXmlServer;
std::string g_FtpXmlServerIP;
std::string g_FtpXmlUsername;
std::string g_FtpXmlPassword;
std::string g_FtpXmlPath;
std::atomic<std::uint32_t> g_FtpXmlUpdateInterval{5};

std::atomic<std::uint32_t> g_HideFiltered{0};
std::atomic<std::uint32_t> g_HideDeleted{0};
std::atomic<float> g_SessionDuration{0.0f};

// Starts at the rate TicksPerSecondFor gives for every type but 0.
std::atomic<std::uint32_t> g_TicksPerSecond{65536};
std::string g_WorkingDir;

std::uint32_t TicksPerSecondFor(std::uint32_t decoderType)
{
    return decoderType == 0 ? 16000 : 65536;
}
