// The outputs the Setup page switches on, in the real program with the demo decoder: the
// RMonitor server, the lap receiver and the scoreboard opened at start-up from the store, and
// what RMonitor clients are sent from a demo session started with PRE-START and then START.

#include "tests/ui/timingfixture.h"

#include "links/lapreceiverport.h"
#include "tests/peers/rmonitorclient.h"
#include "tests/support/freeport.h"
#include "tests/support/ptypair.h"
#include "ui/setup/dlgsetup.h"

#include <QAbstractButton>

#include <cstdlib>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// These numbers only link settings: the first test stores a pseudo-terminal's path under "COM13"
// and "COM14", then names 13 and 14 as the ports to use, so no serial hardware is needed. They
// must differ, or the second path would replace the first.
constexpr int kLapReceiverCom = 13;
constexpr int kSignCom = 14;
constexpr std::int32_t kFirstDemoTx = 1001;

// "HH:MM:SS.sss" as seconds; -1 when the text is not such a time.
double Seconds(const std::string &text)
{
    int hours = 0;
    int minutes = 0;
    double seconds = 0;
    char colon1 = 0;
    char colon2 = 0;
    std::istringstream in(text);
    // Reading a whole number stops at the colon, which the next char takes: "01:02:03.500" gives
    // 1, 2 and 3.5, so 3723.5. The -1 for other text fails the caller's lower bound of 0.
    if (!(in >> hours >> colon1 >> minutes >> colon2 >> seconds) || colon1 != ':' || colon2 != ':')
        return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// A reader that splits a record at every comma, as simple scoreboards do.
std::vector<std::string> SplitAtCommas(const std::string &line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    // Quotes get no special treatment, so a comma inside a quoted name adds a field. An empty
    // field between two commas is kept, but nothing is added after a comma that ends the line.
    while (std::getline(in, field, ','))
        fields.push_back(field);
    return fields;
}

// Holds the server settings and the clean-up both tests share. The constructor leaves the window
// unopened, so a test can first add its own settings or racers and then call Open().
class SetupOutputs : public TimingPageFixture
{
protected:
    SetupOutputs()
    {
        m_rmonitorPort = FreeTcpPort();
        WriteSettingDword(kSettingsRoot, "RMonitor", "EnableServer", 1);
        WriteSettingDword(kSettingsRoot, "RMonitor", "Port", static_cast<std::uint32_t>(m_rmonitorPort));
    }

    ~SetupOutputs() override
    {
        // The window goes first, while its outputs are still switched on. The flags are globals
        // that outlive the fixture, so they are cleared for the next test in the same process.
        if (window && window->isVisible())
            window->close();
        window.reset();
        g_LapReceiverOn = 0;
        g_RMonitorTcpOn = 0;
    }

    CDlgSetup *SetupPage() { return window->SetupPage(); }
    QAbstractButton *SetupControl(int id)
    {
        // Finds the control by its object name, such as "id" followed by the number. The result is
        // null when no button has that name, and callers use it unchecked.
        return SetupPage()->findChild<QAbstractButton *>(QStringLiteral("id%1").arg(id));
    }

    // Reads the client while the window runs, until the record comes or the time is up.
    std::vector<RMonitorRecord> ReadUntil(RMonitorClient &client, const std::string &tag,
                                          std::chrono::milliseconds timeout)
    {
        std::vector<RMonitorRecord> records;
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            // The window's events run on this thread, so pumping alternates with short reads
            // instead of one long wait. On a timeout the records read so far are still returned,
            // so callers must look for the tag themselves.
            PumpFor(20ms);
            for (RMonitorRecord &record : client.ReadFor(1ms))
                records.push_back(std::move(record));
            if (CountTag(records, tag) > 0)
                break;
        }
        return records;
    }

    std::size_t CrossingCount()
    {
        std::lock_guard lock(Race().Mutex());
        return Race().m_crossings.size();
    }

    int m_rmonitorPort = 0;
};

TEST_F(SetupOutputs, OutputsSwitchedOnInTheStoreRunFromTheFirstSession)
{
    PtyPair receiver;
    PtyPair sign;
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kLapReceiverCom),
                       receiver.SlavePath());
    WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(kSignCom), sign.SlavePath());
    WriteSettingDword(kSettingsRoot, "PELLORIX", "Comm Port", kLapReceiverCom);
    WriteSettingDword(kSettingsRoot, "PELLORIX", "EnableSerial", 1);
    WriteSettingDword(kSettingsRoot, "Miscl", "SignPort", kSignCom);
    WriteSettingDword(kSettingsRoot, "Miscl", "SignOn", 1);
    Open();
    EXPECT_EQ(g_RMonitorTcpOn.load(), 1u);
    EXPECT_EQ(g_LapReceiverOn.load(), 1u);
    EXPECT_TRUE(SetupControl(CDlgSetup::kRMonitorServerCheck)->isChecked());
    EXPECT_TRUE(SetupControl(CDlgSetup::kLapReceiverCheck)->isChecked());
    EXPECT_TRUE(SetupControl(CDlgSetup::kScoreboardOutputCheck)->isChecked());
    // The lap receiver's first line, before any crossing.
    EXPECT_EQ(receiver.Read(2, static_cast<int>(std::chrono::milliseconds(kPatience).count())), "\xFF\xFF");

    RMonitorClient client;
    ASSERT_TRUE(client.Connect(m_rmonitorPort));
    // START has not been pressed yet, so this record has to come without a running session.
    EXPECT_GT(CountTag(ReadUntil(client, "$F", kPatience), "$F"), 0) << "the heartbeat";

    QTest::mouseClick(page->Button(SessionCommand::Start), Qt::LeftButton);
    EXPECT_GT(CountTag(ReadUntil(client, "$J", kPatience), "$J"), 0) << "the demo's passings";
    EXPECT_FALSE(receiver.ReadAvailable(2000).empty()) << "the lap receiver's first lines";
    EXPECT_FALSE(sign.ReadAvailable(2000).empty()) << "the scoreboard's first records";

    // Switched off, the server closes its clients.
    SetupControl(CDlgSetup::kRMonitorServerCheck)->click();
    // Checked without pumping events: the click itself must clear the flag. The closing of the
    // connection may take longer, hence the loop below.
    EXPECT_EQ(g_RMonitorTcpOn.load(), 0u);
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!client.IsClosedByServer() && std::chrono::steady_clock::now() < end) {
        PumpFor(20ms);
        client.ReadFor(1ms);
    }
    EXPECT_TRUE(client.IsClosedByServer());
    EXPECT_EQ(StoredNumber("RMonitor", "EnableServer"), 0);
}

TEST_F(SetupOutputs, APreStartedSessionSendsNoTimeBeyondItsElapsedTimeAndWholeFields)
{
    Make();
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        for (int i = 0; i < 10; ++i) {
            TxAssignment assignment;
            assignment.m_txId = kFirstDemoTx + i;
            assignment.m_carNo = std::to_string(i + 1);
            // The name carries the single byte 0xFC and the last name a comma, to be checked in
            // the records below. The hex escapes end where they should because r and l are not hex
            // digits.
            assignment.m_firstName = i == 0 ? "J\xFCrgen" : "Demo";
            assignment.m_lastName = i == 0 ? "M\xFCller, Jr." : std::to_string(i + 1);
            race.m_savedAssignments.push_back(assignment);
        }
    }
    Open();
    RMonitorClient client;
    ASSERT_TRUE(client.Connect(m_rmonitorPort));
    // Taken before PRE-START is pressed, so that no session time can rightly exceed the span
    // measured from here.
    const auto started = std::chrono::steady_clock::now();
    QTest::mouseClick(page->Button(SessionCommand::PreStart), Qt::LeftButton);
    // The demo's racers cross while the session waits for its start.
    std::vector<RMonitorRecord> records;
    const auto waiting = std::chrono::steady_clock::now() + kPatience;
    // The wait is for a scored crossing, not for a record, so the 100 ms slices let the count be
    // looked at again even if no $J comes.
    while (CrossingCount() == 0 && std::chrono::steady_clock::now() < waiting)
        for (RMonitorRecord &record : ReadUntil(client, "$J", 100ms))
            records.push_back(std::move(record));
    ASSERT_GT(CrossingCount(), 0u);
    QTest::mouseClick(page->Button(SessionCommand::Start), Qt::LeftButton);
    // The green flag's first crossings: each racer's first lap from a start that exists.
    const std::size_t before = records.size();
    const auto more = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < more) {
        for (RMonitorRecord &record : ReadUntil(client, "$J", 1s))
            records.push_back(std::move(record));
        // Counted afresh each turn from the records that followed START, so passings sent during
        // the wait do not help reach ten.
        int passings = 0;
        for (std::size_t i = before; i < records.size(); ++i)
            passings += records[i].tag == "$J" ? 1 : 0;
        if (passings >= 10)
            break;
    }
    // One second of slack is added: if reading ends 12.4 s after PRE-START, the limit is 13.4 s,
    // and a clock time such as 14:05:00, or 50700 s, fails.
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() + 1.0;

    int times = 0;
    bool sawName = false;
    for (const RMonitorRecord &record : records) {
        ASSERT_TRUE(record.IsValid()) << record.line << ": " << record.error;
        std::vector<std::size_t> timeFields;
        // Field numbers start after the tag: in $J, 0 is the transponder, 1 the lap time and 2 the
        // total time. Tags not listed here leave the list empty and skip the time check.
        if (record.tag == "$J")
            timeFields = {1, 2};
        else if (record.tag == "$G")
            timeFields = {3};
        else if (record.tag == "$H")
            timeFields = {3};
        for (std::size_t field : timeFields) {
            const double seconds = Seconds(record.Field(field));
            EXPECT_GE(seconds, 0.0) << record.line;
            EXPECT_LE(seconds, elapsed) << record.line;
            ++times;
        }
        if (record.tag == "$COMP" && record.line.find("Jurgen") != std::string::npos) {
            sawName = true;
            const std::vector<std::string> split = SplitAtCommas(record.line);
            // The tag counts as a piece here, so eight means the tag and seven fields. A comma
            // left in the last name would make nine; replaced by a space, it leaves the two spaces
            // expected below.
            EXPECT_EQ(split.size(), 8u) << record.line;
            EXPECT_NE(record.line.find("\"Muller  Jr.\""), std::string::npos) << record.line;
        }
        // Without the cast, a signed char would hold 0xFC as -4 and pass the comparison.
        for (char c : record.line)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << record.line;
    }
    // The checks in the loop pass trivially when no matching record came, so these two make sure
    // that times and the name were really seen.
    EXPECT_GT(times, 0);
    EXPECT_TRUE(sawName);
}

} // namespace
