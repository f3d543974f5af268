// The Setup page's controls in their group boxes, and which handler each one calls.

#include "ui/setup/dlgsetup.h"

#include "widgets/browseedit.h"
#include "widgets/dialogtemplate.h"
#include "widgets/ledbutton.h"
#include "widgets/styledlabel.h"
#include "widgets/updownctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Number of entries in each digits list, which gives 0 to 4. InitOptions selects by the text of
// the stored number, so a smaller count would leave a stored 4 with nothing selected.
constexpr int kPrecisions = 5;

QGroupBox *Group(QWidget *page, const char *title)
{
    return new QGroupBox(QString::fromLatin1(title), page);
}

QLabel *Caption(QWidget *page, const char *text, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *label = new QLabel(QString::fromLatin1(text), page);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// A port or address shown between a button and its switch.
QLabel *ValueText(QWidget *page)
{
    auto *text = new QLabel(page);
    text->setAlignment(Qt::AlignCenter);
    text->setFrameShape(QFrame::StyledPanel);
    text->setMinimumWidth(90);
    return text;
}

} // namespace

// Makes a control known to the page: its name follows the id, and m_controls lets Control, Check,
// Button, Text and List find it. The same pointer comes back with its own class, so a call can be
// nested in addWidget or stored in a typed member. An id used twice would leave only the second
// control in the map. The map owns nothing; the parent given to the control's constructor does.
template<typename Widget>
Widget *CDlgSetup::Add(Widget *control, int id)
{
    control->setObjectName(ControlName(id));
    m_controls[id] = control;
    return control;
}

void CDlgSetup::BuildControls()
{
    // Three columns, so that every text has its room on a 1101 pixel wide window: the decoder
    // with the web data and FTP below it, the caution handling with the display options, the
    // scoreboard with the two servers.
    auto *page = new QGridLayout(this);
    // The numbers are row and column, so (1, 0) puts the web data and FTP under the decoder. Each
    // call builds its group and registers its controls, and Qt takes the order in which they are
    // made as the default Tab order.
    page->addWidget(BuildDecoderGroup(), 0, 0);
    page->addWidget(BuildWebAndFtpGroups(), 1, 0);
    page->addWidget(BuildCautionGroup(), 0, 1);
    page->addWidget(BuildDisplayGroup(), 1, 1);
    page->addWidget(BuildScoreboardGroup(), 0, 2);
    page->addWidget(BuildNetworkGroups(), 1, 2);
    page->addWidget(BuildLapReceiverGroup(), 2, 0);
    // Row 2 takes the height left over. It holds only the hidden lap receiver group, so the groups
    // above keep to the top.
    page->setRowStretch(2, 1);
    for (int column = 0; column < 3; ++column)
        page->setColumnStretch(column, 1);
    // Must follow the groups: the three lists are made in three different ones, and List throws
    // for an id not yet added. The entries are then in place before OnInitDialog selects one.
    for (int id : {kPrecisionList, kPrecisionXmlList, kPrecisionRMonList}) {
        for (int digits = 0; digits < kPrecisions; ++digits)
            List(id)->addItem(QString::number(digits));
    }
}

// Fills a grid of two columns: row 0 the two modes, 1 the types, 2 to 4 the unit status, 5 and 6
// the connection, 7 to 10 the filters. A row put in between shifts the offsets 2 + i and 7 + i and
// the stretch row 11.
QWidget *CDlgSetup::BuildDecoderGroup()
{
    QGroupBox *group = Group(this, "System Status/Control");
    auto *grid = new QGridLayout(group);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("DEMO MODE ON"), group), kDemoModeCheck), 0, 0);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("MAC Enabled"), group), kMacCheck), 0, 1);

    auto *types = new QHBoxLayout;
    types->addWidget(Caption(group, "Decoder:"));
    const struct {
        int id;
        const char *text;
    } radios[] = {{kHxaRadio, "HXA"}, {kZarnRadio, "ZARN"}, {kT1Radio, "T1"}, {kT2Radio, "T2"},
                  {kT3Radio, "T3"}};
    // All five share the parent group, which makes Qt treat them as one exclusive set: checking
    // one clears the others. A button with another parent would stand apart.
    for (const auto &radio : radios)
        types->addWidget(Add(new QRadioButton(QString::fromLatin1(radio.text), group), radio.id));
    types->addStretch();
    grid->addLayout(types, 1, 0, 1, 2);

    const int captions[] = {kStatusCaption1, kStatusCaption2, kStatusCaption3};
    const int labels[] = {kStatusLabel1, kStatusLabel2, kStatusLabel3};
    for (int i = 0; i < 3; ++i) {
        // Added with no text, as the caption depends on the decoder type. The caption and the
        // status of unit i share row 2 + i, so i = 2 ends at row 4.
        grid->addWidget(Add(Caption(group, "", Qt::AlignRight), captions[i]), 2 + i, 0);
        m_statusLabels[i] = Add(new CStyledLabel(group), labels[i]);
        m_statusLabels[i]->SetSunkenEdge(true);
        m_statusLabels[i]->setMinimumWidth(120);
        grid->addWidget(m_statusLabels[i], 2 + i, 1);
    }
    grid->addWidget(Add(new QCheckBox(QStringLiteral("TCP/IP"), group), kTcpIpCheck), 5, 0);
    grid->addWidget(Add(new QPushButton(QStringLiteral("Auto Discover"), group), kAutoDiscoverButton),
                    5, 1);
    // Shown for a ZARN decoder on the network.
    Control(kAutoDiscoverButton)->hide();
    grid->addWidget(Add(new QPushButton(QStringLiteral("Set Comm Port"), group), kDecoderPortButton),
                    6, 0);
    grid->addWidget(Add(ValueText(group), kDecoderPortText), 6, 1);

    const struct {
        int button;
        const char *caption;
        int label;
    } filters[] = {
        {kMinLapTimeButton, "Set Min Lap Time", kMinLapTimeLabel},
        {kMinHitsButton, "Set Min Hits (Squelch)", kMinHitsLabel},
        {kMinPowerButton, "Set Min Power", kMinPowerLabel},
        {kBackupIntervalButton, "Set Backup Trns. Interval", kBackupIntervalLabel},
    };
    // The button and value of filter i go in row 7 + i: i = 0 gives row 7, i = 3 gives row 10.
    // m_valueLabels takes the order of the table, so code that reads it by index depends on that
    // order.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(Add(new QPushButton(QString::fromLatin1(filters[i].caption), group),
                            filters[i].button),
                        7 + i, 0);
        m_valueLabels[i] = Add(new CStyledLabel(group), filters[i].label);
        grid->addWidget(m_valueLabels[i], 7 + i, 1);
    }
    // Row 11 is empty, one below the last filter, and takes the spare height so that the rows
    // above stay close together.
    grid->setRowStretch(11, 1);
    return group;
}

// The boxes appear in the order of the table. None of them has an entry in the button table of
// ConnectHandlers, so a box here gets its handler only by being in OptionChecks; one added here
// alone would do nothing when clicked.
QWidget *CDlgSetup::BuildCautionGroup()
{
    QGroupBox *group = Group(this, "Caution Handling");
    auto *column = new QVBoxLayout(group);
    const struct {
        int id;
        const char *text;
    } checks[] = {
        {kFinishLapOnCautionCheck, "Finish Lap on Caution (Only for Scored Cautions)"},
        {kFreezePlaceCheck, "Freeze Place Display on Race to Yellow"},
        {kAutoDeleteCautionCheck, "Auto Delete Partial Laps for Caution"},
        {kRaceResultsLineupCheck, "Use Race Results for Lineup"},
        {kUpdateScoreboardCautionCheck, "Update Scoreboard on Scored Caution"},
        {kShowCautionTimeSpeedCheck, "Show Laptime and Speed on Caution"},
        {kCountFirstCrossCheck, "Count First Crossing at Start"},
        {kCountFirstCrossGreenCheck, "Count First Crossing on Return to Green"},
        {kScoreRedFlagCheck, "Score Red Flag Laps"},
        {kAutoDeleteRedFlagCheck, "Auto Delete Partial Laps for Red Flag"},
        {kScoreCautionCheck, "Score Caution Laps"},
    };
    for (const auto &check : checks)
        column->addWidget(Add(new QCheckBox(QString::fromLatin1(check.text), group), check.id));
    auto *finish = new QHBoxLayout;
    for (const auto &check : {std::pair{kAutoFinishCheck, "Auto Finish"},
                              std::pair{kLastLapCheck, "Last Lap"},
                              std::pair{kTwoToGoCheck, "2 To Go"}})
        finish->addWidget(Add(new QCheckBox(QString::fromLatin1(check.second), group), check.first));
    column->addLayout(finish);
    // Never shown: the option is set at start from the settings and stays in effect.
    Check(kScoreCautionCheck)->hide();
    // Disabled as well as hidden, so neither the mouse nor the keyboard can change it; it is still
    // made and registered, so Check finds it by id.
    Check(kScoreCautionCheck)->setEnabled(false);
    return group;
}

QWidget *CDlgSetup::BuildScoreboardGroup()
{
    QGroupBox *group = Group(this, "Scoreboard Control");
    auto *grid = new QGridLayout(group);
    grid->addWidget(Add(new QPushButton(QStringLiteral("Set Comm Port"), group), kSignPortButton), 0, 0);
    grid->addWidget(Add(ValueText(group), kSignPortText), 0, 1);

    grid->addWidget(Caption(group, "Total Positions"), 1, 0);
    auto *positions = new QHBoxLayout;
    m_signPositions = Add(new QLineEdit(group), kSignPositionsEdit);
    m_signPositions->setMaximumWidth(60);
    auto *spin = Add(new CUpDownCtrl(group), kSignPositionsSpin);
    spin->SetBuddy(m_signPositions);
    positions->addWidget(m_signPositions);
    positions->addWidget(spin);
    positions->addStretch();
    grid->addLayout(positions, 1, 1);

    grid->addWidget(Caption(group, "Scoreboard Type"), 2, 0);
    grid->addWidget(Add(new QComboBox(group), kSignTypeList), 2, 1);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Enable Scoreboard Output"), group),
                        kScoreboardOutputCheck),
                    3, 0, 1, 2);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Leading Zeros"), group), kLeadingZerosCheck), 4, 0);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Send $SP"), group), kSendSpCheck), 4, 1);
    // Hidden at start; PreTranslateMessage shows it on Ctrl+Alt+D while the first scoreboard type
    // is selected.
    Check(kSendSpCheck)->hide();

    grid->addWidget(Caption(group, "Computer IP Addresses"), 5, 0, 1, 2);
    m_addresses = Add(new QListWidget(group), kAddressList);
    m_addresses->setMaximumHeight(70);
    grid->addWidget(m_addresses, 6, 0, 1, 2);
    return group;
}

QWidget *CDlgSetup::BuildNetworkGroups()
{
    // A frameless widget that lets two group boxes share one cell of the page's grid; the layout
    // has no margins, so their edges line up with the groups around them.
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);

    QGroupBox *viewer = Group(box, "Lumora");
    auto *viewerGrid = new QGridLayout(viewer);
    viewerGrid->addWidget(Add(new QPushButton(QStringLiteral("Set TCP/IP Port"), viewer),
                              kViewerPortButton),
                          0, 0);
    viewerGrid->addWidget(Caption(viewer, "TCP/IP Port:", Qt::AlignRight), 0, 1);
    viewerGrid->addWidget(Add(ValueText(viewer), kViewerPortText), 0, 2);
    viewerGrid->addWidget(Add(new QCheckBox(QStringLiteral("Enable Server"), viewer),
                              kViewerServerCheck),
                          1, 0);
    column->addWidget(viewer);

    QGroupBox *rmonitor = Group(box, "RMonitor");
    auto *grid = new QGridLayout(rmonitor);
    grid->addWidget(Add(new QPushButton(QStringLiteral("Set TCP/IP Port"), rmonitor),
                        kRMonitorPortButton),
                    0, 0);
    grid->addWidget(Add(ValueText(rmonitor), kRMonitorPortText), 0, 1);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Enable Network"), rmonitor),
                        kRMonitorServerCheck),
                    0, 2);
    grid->addWidget(Add(new QPushButton(QStringLiteral("Set Comm Port"), rmonitor),
                        kRMonitorSerialPortButton),
                    1, 0);
    grid->addWidget(Add(ValueText(rmonitor), kRMonitorSerialPortText), 1, 1);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Enable Serial"), rmonitor),
                        kRMonitorSerialCheck),
                    1, 2);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Use Unique ID for Registration Field"), rmonitor),
                        kRMonRegFieldCheck),
                    2, 0, 1, 3);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Output Non-Standard Messages"), rmonitor),
                        kRMonNonStandardCheck),
                    3, 0, 1, 3);
    grid->addWidget(Caption(rmonitor, "Digits of Precision for Times"), 4, 0, 1, 2);
    grid->addWidget(Add(new QComboBox(rmonitor), kPrecisionRMonList), 4, 2);
    column->addWidget(rmonitor);
    return box;
}

QWidget *CDlgSetup::BuildDisplayGroup()
{
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    // InitOptions shows or hides this button by g_ShowTOD, and Ctrl+Alt+T reverses that later.
    grid->addWidget(Add(new QPushButton(QStringLiteral("Time Display Options"), box), kTimeDisplayButton),
                    0, 0, 1, 2);
    grid->addWidget(Caption(box, "Digits of Precision to Show"), 1, 0);
    grid->addWidget(Add(new QComboBox(box), kPrecisionList), 1, 1);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Sound On"), box), kSoundCheck), 2, 0);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Count Up Timer"), box), kCountUpTimerCheck), 2, 1);
    grid->addWidget(Add(new QCheckBox(QStringLiteral("Show Laptime from First Cross"), box),
                        kLapFromFirstCrossCheck),
                    3, 0, 1, 2);
    // Never shown: the session's lap timing stays as the engine starts it.
    Check(kLapFromFirstCrossCheck)->hide();
    grid->addWidget(Caption(box, "Organization Name:"), 4, 0, 1, 2);
    m_orgName = Add(new QLineEdit(box), kOrgNameEdit);
    grid->addWidget(m_orgName, 5, 0, 1, 2);
    grid->addWidget(Add(new QPushButton(QStringLiteral("Default Track Length"), box), kTrackLengthButton),
                    6, 0);
    grid->addWidget(Add(ValueText(box), kTrackLengthText), 6, 1);
    grid->setRowStretch(7, 1);
    return box;
}

QWidget *CDlgSetup::BuildWebAndFtpGroups()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);

    QGroupBox *web = Group(box, "Web Data");
    auto *webGrid = new QGridLayout(web);
    // Kept in m_webFolder too, as InitOptions needs the browse control's own methods, which the
    // QWidget from Control does not offer.
    m_webFolder = Add(new CBrowseEdit(web), kWebFolderBrowse);
    m_webFolder->SetButtonText(QStringLiteral("Set Data Path"));
    m_webFolder->setMinimumHeight(22);
    webGrid->addWidget(m_webFolder, 0, 0, 1, 2);
    webGrid->addWidget(Add(new QCheckBox(QStringLiteral("Enable Live Web Data"), web), kLiveWebDataCheck),
                       1, 0);
    webGrid->addWidget(Add(new QCheckBox(QStringLiteral("Include Times"), web), kIncludeTimesCheck), 1, 1);
    webGrid->addWidget(Caption(web, "Digits of Precision for Times"), 2, 0);
    webGrid->addWidget(Add(new QComboBox(web), kPrecisionXmlList), 2, 1);
    column->addWidget(web);

    QGroupBox *ftp = Group(box, "FTP");
    auto *ftpGrid = new QGridLayout(ftp);
    ftpGrid->addWidget(Add(new QCheckBox(QStringLiteral("Enable FTP"), ftp), kEnableFtpCheck), 0, 0);
    m_ftpLight = Add(new CLedButton(ftp), kFtpLight);
    ftpGrid->addWidget(m_ftpLight, 0, 1);
    ftpGrid->addWidget(Add(new QPushButton(QStringLiteral("FTP Settings"), ftp), kFtpSettingsButton), 0, 2);
    m_ftpStats = Add(new QPlainTextEdit(ftp), kFtpStatsEdit);
    m_ftpStats->setReadOnly(true);
    m_ftpStats->setMaximumHeight(60);
    ftpGrid->addWidget(m_ftpStats, 1, 0, 1, 3);
    ftpGrid->addWidget(Add(new QPushButton(QStringLiteral("Reset Stats"), ftp), kResetStatsButton), 2, 2);
    column->addWidget(ftp);
    column->addStretch();
    return box;
}

QWidget *CDlgSetup::BuildLapReceiverGroup()
{
    QGroupBox *group = Group(this, "Pellorix");
    auto *row = new QHBoxLayout(group);
    row->addWidget(Add(new QPushButton(QStringLiteral("Set Comm Port"), group), kLapReceiverPortButton));
    row->addWidget(Add(ValueText(group), kLapReceiverPortText));
    row->addWidget(Add(new QCheckBox(QStringLiteral("Enable Pellorix"), group), kLapReceiverCheck));
    // Never shown: the lap receiver is opened at start when the settings switch it on.
    group->hide();
    // Disabling the group disables the button and the box in it, so the operator cannot start
    // their handlers. The controls are registered all the same, and InitOutputs writes the port
    // number and the switch into them.
    group->setEnabled(false);
    return group;
}

// Ties the controls to their handlers, by table where a plain call will do and by lambda where the
// handler needs its option entry. The button handlers hang on clicked, which setChecked does not
// emit, so code can set a box without running its handler. The signals for changed text and list
// index also fire when code sets a value, so this must run after OnInitDialog. A second call would
// make each handler run twice.
void CDlgSetup::ConnectHandlers()
{
    const struct {
        int id;
        void (CDlgSetup::*handler)();
    } buttons[] = {
        {kHxaRadio, &CDlgSetup::OnDecoderTypeHXA},
        {kZarnRadio, &CDlgSetup::OnDecoderTypeZARN},
        {kT1Radio, &CDlgSetup::OnDecoderTypeT1},
        {kT2Radio, &CDlgSetup::OnDecoderTypeT2},
        {kT3Radio, &CDlgSetup::OnDecoderTypeT3},
        {kTcpIpCheck, &CDlgSetup::OnTcpIp},
        {kDecoderPortButton, &CDlgSetup::OnSetDecoderPort},
        {kDemoModeCheck, &CDlgSetup::OnDemoMode},
        {kMacCheck, &CDlgSetup::OnMacEnabled},
        {kAutoDiscoverButton, &CDlgSetup::OnAutoDiscover},
        {kSignPortButton, &CDlgSetup::OnSetSignPort},
        {kScoreboardOutputCheck, &CDlgSetup::OnEnableScoreboard},
        {kLeadingZerosCheck, &CDlgSetup::OnLeadingZeros},
        {kViewerPortButton, &CDlgSetup::OnSetViewerPort},
        {kViewerServerCheck, &CDlgSetup::OnEnableViewerServer},
        {kRMonitorPortButton, &CDlgSetup::OnSetRMonitorPort},
        {kRMonitorServerCheck, &CDlgSetup::OnEnableRMonitorServer},
        {kRMonitorSerialPortButton, &CDlgSetup::OnSetRMonitorSerialPort},
        {kRMonitorSerialCheck, &CDlgSetup::OnEnableRMonitorSerial},
        {kLapReceiverPortButton, &CDlgSetup::OnSetLapReceiverPort},
        {kLapReceiverCheck, &CDlgSetup::OnEnableLapReceiver},
        {kMinLapTimeButton, &CDlgSetup::OnSetMinLapTime},
        {kMinHitsButton, &CDlgSetup::OnSetMinHits},
        {kMinPowerButton, &CDlgSetup::OnSetMinPower},
        {kBackupIntervalButton, &CDlgSetup::OnSetBackupInterval},
        {kLapFromFirstCrossCheck, &CDlgSetup::OnLaptimeFromFirstCross},
        {kTimeDisplayButton, &CDlgSetup::OnTimeDisplayOptions},
        {kTrackLengthButton, &CDlgSetup::OnDefaultTrackLength},
        {kLiveWebDataCheck, &CDlgSetup::OnEnableLiveWebData},
        {kEnableFtpCheck, &CDlgSetup::OnEnableFtp},
        {kFtpSettingsButton, &CDlgSetup::OnFtpSettings},
        {kResetStatsButton, &CDlgSetup::OnResetStats},
    };
    // clicked also carries the checked state; the handlers take no argument, so Qt drops it and a
    // handler has to ask the control. A radio button sends clicked even when it was already
    // checked, so a type handler can run with the type unchanged.
    for (const auto &entry : buttons)
        connect(Button(entry.id), &QAbstractButton::clicked, this, entry.handler);
    // The lambda keeps a reference to the entry in the table behind the span, not a copy, so that
    // table must last as long as the page. An id that is also in the button table above would have
    // both handlers run on one click.
    for (const OptionCheck &option : OptionChecks())
        connect(Check(option.id), &QAbstractButton::clicked, this,
                [this, &option] { OnOptionCheck(option); });

    // Comes with each change of the text, so typing 12 calls the handler for "1" and then for
    // "12", and clearing the edit calls it with an empty text.
    connect(m_signPositions, &QLineEdit::textChanged, this, &CDlgSetup::OnSignPositionsChange);
    // Comes only when the index changes; choosing the same type again calls nothing.
    connect(List(kSignTypeList), &QComboBox::currentIndexChanged, this, &CDlgSetup::OnSignTypeChange);
    // Comes on Enter or when the edit loses the focus, so the name is handled once it is typed in
    // full, not at each letter.
    connect(m_orgName, &QLineEdit::editingFinished, this, &CDlgSetup::OnOrgNameChange);
    for (const PrecisionList &precision : PrecisionLists())
        connect(List(precision.id), &QComboBox::currentIndexChanged, this,
                [this, &precision] { OnPrecisionListChange(precision); });
}
