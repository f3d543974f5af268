#pragma once

#include "links/devicediscovery.h"
#include "options/option.h"
#include "links/winsockstartup.h"
#include "platform/appmessages.h"
#include "reports/ftp/ftpfeedlistener.h"

#include <QWidget>

#include <cstdint>
#include <map>
#include <span>
#include <string>

class CBrowseEdit;
struct DecoderOpenFailures;
class CLedButton;
class CLapReceiverPort;
class CRaceData;
class CRaceEngine;
class CSignWriter;
class CStyledLabel;
class DecoderControl;
class PageHost;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QtMessageTarget;
class Session;

// The Setup page (tab 0, the page shown at start): the decoder with its type, port or address,
// demo mode and status; the ports and switches of the scoreboard, the viewer server, the
// RMonitor server and serial line and the lap receiver; the scoring, display, web data and FTP
// feed options. Every control writes its option (through the option table) the moment it
// changes. When the page is made it opens the outputs whose switches are on (the scoreboard,
// the RMonitor serial line, the lap receiver) and sets the switches of the two servers, which
// the main window then starts.
//
// The page reaches the Timing page and the main window only through the host, and the decoder
// link through the decoder control. A change that would close the decoder link while a session
// is timed is made only once the operator has agreed to stop the session. The FTP feed tells
// the page what it does from its worker thread; the page shows it on its own thread.
//
// Controls are named "id<number>" after their control ids. Ctrl+Alt+R, Ctrl+Alt+T and
// Ctrl+Alt+D show the hidden decoder types, the time display button and "Send $SP".
class CDlgSetup : public QWidget,
                  public CWinsockStartup,
                  public DiscoveryPage,
                  public CFtpFeedListener
{
public:
    static constexpr int kDialogId = 129;

    // The decoder.
    static constexpr int kDemoModeCheck = 1142;
    static constexpr int kMacCheck = 1316;
    static constexpr int kHxaRadio = 1221;
    static constexpr int kZarnRadio = 1222;
    static constexpr int kT1Radio = 1235;
    static constexpr int kT2Radio = 1236;
    static constexpr int kT3Radio = 1237;
    static constexpr int kStatusCaption1 = 1220;
    static constexpr int kStatusCaption2 = 1223;
    static constexpr int kStatusCaption3 = 1224;
    static constexpr int kStatusLabel1 = 1048;
    static constexpr int kStatusLabel2 = 1049;
    static constexpr int kStatusLabel3 = 1050;
    static constexpr int kTcpIpCheck = 1226;
    static constexpr int kAutoDiscoverButton = 1297;
    static constexpr int kDecoderPortButton = 1071;
    static constexpr int kDecoderPortText = 1106;
    // The lap filters.
    static constexpr int kMinLapTimeButton = 1038;
    static constexpr int kMinLapTimeLabel = 1045;
    static constexpr int kMinHitsButton = 1041;
    static constexpr int kMinHitsLabel = 1051;
    static constexpr int kMinPowerButton = 1039;
    static constexpr int kMinPowerLabel = 1046;
    static constexpr int kBackupIntervalButton = 1040;
    static constexpr int kBackupIntervalLabel = 1047;
    // Caution handling and the first crossing.
    static constexpr int kFinishLapOnCautionCheck = 1177;
    static constexpr int kFreezePlaceCheck = 1333;
    static constexpr int kAutoDeleteCautionCheck = 1052;
    static constexpr int kRaceResultsLineupCheck = 1178;
    static constexpr int kUpdateScoreboardCautionCheck = 1215;
    static constexpr int kShowCautionTimeSpeedCheck = 1335;
    static constexpr int kCountFirstCrossCheck = 1105;
    static constexpr int kCountFirstCrossGreenCheck = 1143;
    static constexpr int kScoreRedFlagCheck = 1208;
    static constexpr int kAutoDeleteRedFlagCheck = 1209;
    static constexpr int kAutoFinishCheck = 1214;
    static constexpr int kLastLapCheck = 1317;
    static constexpr int kTwoToGoCheck = 1347;
    static constexpr int kScoreCautionCheck = 1037;
    // The scoreboard.
    static constexpr int kSignPortButton = 1070;
    static constexpr int kSignPortText = 1104;
    static constexpr int kSignPositionsEdit = 1101;
    static constexpr int kSignPositionsSpin = 1102;
    static constexpr int kSignTypeList = 1146;
    static constexpr int kScoreboardOutputCheck = 1103;
    static constexpr int kLeadingZerosCheck = 1336;
    static constexpr int kSendSpCheck = 1298;
    static constexpr int kAddressList = 1339;
    // The viewer server.
    static constexpr int kViewerPortButton = 1126;
    static constexpr int kViewerPortText = 1129;
    static constexpr int kViewerServerCheck = 1127;
    // RMonitor.
    static constexpr int kRMonitorPortButton = 1158;
    static constexpr int kRMonitorPortText = 1157;
    static constexpr int kRMonitorServerCheck = 1156;
    static constexpr int kRMonitorSerialPortButton = 1199;
    static constexpr int kRMonitorSerialPortText = 1200;
    static constexpr int kRMonitorSerialCheck = 1198;
    static constexpr int kRMonRegFieldCheck = 1332;
    static constexpr int kRMonNonStandardCheck = 1323;
    static constexpr int kPrecisionRMonList = 1338;
    // Display, sound, organisation and track length.
    static constexpr int kTimeDisplayButton = 1334;
    static constexpr int kPrecisionList = 1196;
    static constexpr int kSoundCheck = 1233;
    static constexpr int kCountUpTimerCheck = 1260;
    static constexpr int kLapFromFirstCrossCheck = 1232;
    static constexpr int kOrgNameEdit = 1213;
    static constexpr int kTrackLengthButton = 1133;
    static constexpr int kTrackLengthText = 1132;
    // The live web data.
    static constexpr int kWebFolderBrowse = 1212;
    static constexpr int kLiveWebDataCheck = 1211;
    static constexpr int kIncludeTimesCheck = 1321;
    static constexpr int kPrecisionXmlList = 1324;
    // The FTP feed.
    static constexpr int kEnableFtpCheck = 1299;
    static constexpr int kFtpLight = 1309;
    static constexpr int kFtpSettingsButton = 1303;
    static constexpr int kFtpStatsEdit = 1310;
    static constexpr int kResetStatsButton = 1311;
    // The lap receiver.
    static constexpr int kLapReceiverPortButton = 1217;
    static constexpr int kLapReceiverPortText = 1218;
    static constexpr int kLapReceiverCheck = 1219;

    CDlgSetup(PageHost &host, DecoderControl &decoder, Session &session, QWidget *parent = nullptr);
    ~CDlgSetup() override;

    // What the main window and the feed ask of the page.
    // The decoder units' status (after new crossings, after the link was lost); also clears
    // "Enable FTP" when the feed has switched itself off.
    void RefreshDeviceStatus();
    // The decoder's status texts, after each status report of the link.
    void ShowDecoderStatus() override;
    // "FTP Settings" is enabled unless a session is timed with the feed on.
    void UpdateFtpControls();
    void FlashFtpLed();
    void ShowUploadStats(const FtpFeedStats &stats);
    // The scoreboard's port was lost: its output shows off, while "SignOn" stays so that the
    // next start tries the scoreboard again.
    void OnSignPortLost();
    // The page's hidden keys, wherever in the page the focus is: true when the key was used.
    bool PreTranslateMessage(QKeyEvent *event);

    // The decoder's handlers.
    void OnDecoderTypeHXA();
    void OnDecoderTypeZARN();
    void OnDecoderTypeT1();
    void OnDecoderTypeT2();
    void OnDecoderTypeT3();
    void OnTcpIp();
    void OnSetDecoderPort();
    void OnDemoMode();
    void OnMacEnabled();
    void OnAutoDiscover();
    // The other links' handlers.
    void OnSetSignPort();
    void OnEnableScoreboard();
    void OnSignPositionsChange();
    void OnSignTypeChange();
    void OnLeadingZeros();
    void OnSetViewerPort();
    void OnEnableViewerServer();
    void OnSetRMonitorPort();
    void OnEnableRMonitorServer();
    void OnSetRMonitorSerialPort();
    void OnEnableRMonitorSerial();
    void OnSetLapReceiverPort();
    void OnEnableLapReceiver();
    // The options' handlers.
    void OnSetMinLapTime();
    void OnSetMinHits();
    void OnSetMinPower();
    void OnSetBackupInterval();
    void OnLaptimeFromFirstCross();
    void OnTimeDisplayOptions();
    void OnOrgNameChange();
    void OnDefaultTrackLength();
    void OnEnableLiveWebData();
    void OnEnableFtp();
    void OnFtpSettings();
    void OnResetStats();

    // The feed's events, from its worker thread: shown on the page's thread.
    void OnFtpFeedEvent(const FtpFeedEvent &event) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The computer's own addresses, for list 1339.
    bool OnLocalAddress(int index, const std::uint8_t address[4]) override;

private:
    struct OptionCheck
    {
        int id;
        const NumberOption &option;
    };
    static std::span<const OptionCheck> OptionChecks();
    // The three lists of digits of precision and their options.
    struct PrecisionList
    {
        int id;
        const NumberOption &option;
    };
    static std::span<const PrecisionList> PrecisionLists();

    // Building the page.
    void BuildControls();
    QWidget *BuildDecoderGroup();
    QWidget *BuildCautionGroup();
    QWidget *BuildScoreboardGroup();
    QWidget *BuildNetworkGroups();
    QWidget *BuildDisplayGroup();
    QWidget *BuildWebAndFtpGroups();
    QWidget *BuildLapReceiverGroup();
    template<typename Widget>
    Widget *Add(Widget *control, int id);
    void ConnectHandlers();

    // The start of the page, in its order.
    void OnInitDialog();
    void InitDecoder();
    void InitOutputs();
    void InitOptions();

    LRESULT OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    LRESULT OnWebDataFolderChanged(WPARAM wParam);

    // The decoder.
    void OnDecoderType(int type);
    void ShowDecoderType(int type, bool atStart);
    void ShowStatusCaptions(int type, bool atStart);
    // The port button's caption and the port or address; `defaultPort` shows a TCP port of 0
    // as the decoder type's own port.
    void ShowDecoderPort(bool defaultPort);
    // Asks the operator, while a session is timed, whether to stop it for a change that closes
    // the decoder link; true when the change may go ahead (the session then stopped).
    bool MayStopTimedSession();
    // The decoder link opened again, after the handler closed it, as the handlers of the type,
    // the TCP/IP box and the port do; without failure texts a failed open shows nothing.
    void ReopenDecoder(bool tcp, const DecoderOpenFailures *failures);
    // The link opened as the main window opens it at start; false when it did not open.
    bool OpenStoredDecoder();
    // A notice to the session, as the decoder link posts it.
    void PostNotice(std::uint32_t message);
    void ShowStatusFont();
    // Each unit's status: "Demo Mode", "Not Found", its serial and version or its text.
    void ShowUnitStatus();
    void SetStatusLabel(int index, const std::string &text, std::uint32_t colour);
    // DiscoveryPage.
    void SetDemoModeCheck(bool on) override;
    void ShowDecoderAddress(const std::string &text) override;
    void EnableRecoverCommand() override;

    // The options.
    void OnOptionCheck(const OptionCheck &option);
    void ShowFilterValues();
    void ShowTrackLength();
    void OnPrecisionListChange(const PrecisionList &precision);
    // The scoreboard's port opened on the number: "SignOn" follows; a failure unchecks the
    // output with the message.
    void OpenSignPort(int port, const char *failure);
    bool StartRMonitorSerial(int port);
    bool OpenLapReceiver(int port);

    QCheckBox *Check(int id) const;
    QAbstractButton *Button(int id) const;
    QLabel *Text(int id) const;
    QComboBox *List(int id) const;
    QWidget *Control(int id) const;

    PageHost &m_host;
    // The session, which follows the options the page sets, and its parts, which the page sets up.
    Session &m_session;
    CRaceData &m_race;
    CRaceEngine &m_engine;
    CSignWriter &m_sign;
    CLapReceiverPort &m_lapReceiver;
    MessageTarget &m_notices;
    DecoderControl &m_decoder;
    QtMessageTarget *m_target;
    std::map<int, QWidget *> m_controls;
    CStyledLabel *m_valueLabels[4] = {};
    CStyledLabel *m_statusLabels[3] = {};
    CLedButton *m_ftpLight = nullptr;
    CBrowseEdit *m_webFolder = nullptr;
    QLineEdit *m_signPositions = nullptr;
    QLineEdit *m_orgName = nullptr;
    QPlainTextEdit *m_ftpStats = nullptr;
    QListWidget *m_addresses = nullptr;
};
