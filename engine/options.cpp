#include "engine/options.h"

#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "platform/cformat.h"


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

std::atomic<std::uint32_t> g_TicksPerSecond{65536};
std::string g_WorkingDir;

std::uint32_t TicksPerSecondFor(std::uint32_t decoderType)
{
    return decoderType == 0 ? 16000 : 65536;
}

namespace {

// A byte option of the race data: 1 when its setting is not 0.
template<std::atomic<std::uint8_t> CRaceData::*Member>
void ApplyFlag(CRaceData &race, std::uint32_t number, const std::string &)
{
    race.*Member = number != 0;
}

template<std::atomic<std::uint32_t> *Global>
void ApplyGlobal(CRaceData &, std::uint32_t number, const std::string &)
{
    *Global = number;
}

const EngineOption kEngineOptions[] = {
    {"DecoderType", false, 1, "",
     [](CRaceData &, std::uint32_t number, const std::string &) {
         g_TicksPerSecond = TicksPerSecondFor(number);
     }},
    {"MinTime", false, 0, "",
     [](CRaceData &race, std::uint32_t number, const std::string &) { race.m_minLapSeconds = number; }},
    {"BackupInterval", false, 1, "",
     [](CRaceData &race, std::uint32_t number, const std::string &) {
         race.m_backupIntervalSec = number;
     }},
    {"MinHits", false, 0, "",
     [](CRaceData &race, std::uint32_t number, const std::string &) { race.m_minHits = number; }},
    // The setting is in dB; the store keeps half-dB steps in a byte.
    {"MinPower", false, 0, "",
     [](CRaceData &race, std::uint32_t number, const std::string &) {
         race.m_minPower = static_cast<std::uint8_t>((number & 0xFF) << 1);
     }},
    {"TrackLength", true, 0, "0",
     [](CRaceData &race, std::uint32_t, const std::string &text) {
         race.m_defaultTrackLength = static_cast<float>(ParseDoubleC(text));
     }},
    {"TimeCorrection", true, 0, "0",
     [](CRaceData &race, std::uint32_t, const std::string &text) {
         race.m_timeCorrection = ParseDoubleC(text);
     }},
    {"RaceToYellow", false, 0, "",
     [](CRaceData &race, std::uint32_t number, const std::string &) {
         race.m_raceToYellow = number != 0 ? 1 : 0;
     }},
    {"Metric", false, 0, "", ApplyFlag<&CRaceData::m_bMetric>},
    {"CountCaution", false, 0, "", ApplyFlag<&CRaceData::m_bCautionScore>},
    {"CountRestart", false, 0, "", ApplyFlag<&CRaceData::m_bCountRestart>},
    {"AutoCaution", false, 0, "", ApplyFlag<&CRaceData::m_bAutoCaution>},
    {"UpdateScoreboardScoredCaution", false, 0, "", ApplyFlag<&CRaceData::m_bUpdateScoreboardScoredCaution>},
    {"AutoDeleteRestart", false, 1, "", ApplyFlag<&CRaceData::m_bAutoDeleteRestart>},
    {"UseRaceResultsForLineup", false, 0, "", ApplyFlag<&CRaceData::m_bUseRaceResultsForLineup>},
    {"CountFirstCross", false, 0, "", ApplyFlag<&CRaceData::m_bCountFirstCross>},
    {"CountFirstCrossOnGreen", false, 0, "", ApplyFlag<&CRaceData::m_bCountFirstCrossOnGreen>},
    {"AutoFinish", false, 0, "", ApplyFlag<&CRaceData::m_bAutoFinish>},
    {"LastLap", false, 0, "", ApplyFlag<&CRaceData::m_bLastLap>},
    {"2ToGo", false, 0, "", ApplyFlag<&CRaceData::m_b2ToGo>},
    {"ExportXML", false, 0, "", ApplyFlag<&CRaceData::m_bExportXML>},
    {"DemoMode", false, 0, "", ApplyGlobal<&g_DemoMode>},
    {"ShowTOD", false, 0, "", ApplyGlobal<&g_ShowTOD>},
    {"ShowTODDate", false, 0, "", ApplyGlobal<&g_ShowTODDate>},
    {"GMTTime", false, 0, "", ApplyGlobal<&g_GMTTime>},
    {"FreezePlaceScoredCaution", false, 0, "", ApplyGlobal<&g_FreezePlaceScoredCaution>},
    {"LapCountdown", false, 0, "", ApplyGlobal<&g_LapCountdown>},
    {"TimeCountdown", false, 0, "", ApplyGlobal<&g_TimeCountdown>},
    {"CountUpTimer", false, 0, "", ApplyGlobal<&g_CountUpTimer>},
    {"SendDakSP", false, 0, "", ApplyGlobal<&g_SendDakSP>},
    {"Precision", false, 3, "", ApplyGlobal<&g_Precision>},
};

} // namespace

const EngineOption *FindEngineOption(const std::string &key)
{
    for (const EngineOption &option : kEngineOptions)
        if (key == option.key)
            return &option;
    return nullptr;
}

void ApplyEngineOption(const EngineOption &option, CRaceData &race)
{
    if (option.isText) {
        option.apply(race, 0, ReadSettingString(kSettingsRoot, "Miscl", option.key, option.defaultText));
    } else {
        option.apply(race, ReadSettingDword(kSettingsRoot, "Miscl", option.key, option.defaultNumber),
                     {});
    }
}

void LoadEngineOptions(CRaceData &race)
{
    for (const EngineOption &option : kEngineOptions)
        ApplyEngineOption(option, race);
}
