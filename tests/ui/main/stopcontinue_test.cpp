// STOP, CONTINUE and STOP again through the program's main window (offscreen) with a ZARN
// decoder on loopback: every STOP writes its autosave copy, the file named in its save chooser
// and that file's XML copy for the upload, each with the official results of that STOP, in the
// order and with the laps of its standings. STOP on the stopped session saves it again as it
// stands: a further autosave copy and the save chooser once more.

#include "tests/ui/zarnwindowfixture.h"

#include "platform/files.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {


constexpr std::uint32_t kRaceStart = 770000000; // seconds since 2000 of the first crossing

class StopContinue : public ZarnWindowFixture
{
protected:
    StopContinue()
    {
        OpenWindow();
        AnnounceDecoder();
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        race.m_strSavedClass = "Heat";
    }

    // The crossings, each "transponder at seconds after the start", sent by the decoder.
    void Cross(const std::vector<std::pair<std::uint32_t, std::uint32_t>> &crossings)
    {
        std::string frames;
        for (const auto &[tx, seconds] : crossings) {
            ZarnCrossing crossing;
            crossing.sequence = ++m_sequence;
            crossing.txId = tx;
            crossing.hits = 50;
            crossing.power = 120;
            crossing.loop = 1;
            crossing.seconds = kRaceStart + seconds;
            frames += m_decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(crossing));
        }
        ASSERT_NO_FATAL_FAILURE(SendAndWait(frames, Logged() + crossings.size()));
    }

    // F7, with the save chooser answered by the file of the name in "Results": STOP ends with
    // the results file on the disk, its XML copy for the upload follows on a thread of its own.
    void Stop(const std::string &name)
    {
        m_choosers.Choose({g_WorkingDir + "/Results/" + name + ".csv"});
        Key(Qt::Key_F7);
        ASSERT_TRUE(TestSession().WaitForXmlCopies(kPatience));
    }

    // The standings as "transponder:laps", leader first.
    std::string Standings()
    {
        CRaceData &race = Race();
        std::lock_guard lock(race.Mutex());
        std::string text;
        for (const RacerRecord &racer : race.m_racers)
            text += std::to_string(racer.m_txId) + ":" + std::to_string(racer.m_laps) + " ";
        return text;
    }

    static std::vector<std::string> AutoSaveCopies()
    {
        std::vector<std::string> copies;
        for (const auto &entry : std::filesystem::directory_iterator(g_WorkingDir + "/AutoSave"))
            copies.push_back(entry.path().string());
        return copies;
    }
    // The autosave copy that is not among those before.
    static std::string NewCopy(const std::vector<std::string> &before)
    {
        for (const std::string &copy : AutoSaveCopies())
            if (std::find(before.begin(), before.end(), copy) == before.end())
                return copy;
        return {};
    }

    // The transponders of a results file's official rows, in their order.
    static std::string OfficialOfResults(const std::string &path)
    {
        std::istringstream lines(ReadFileBytes(path));
        std::string line, text;
        bool official = false;
        while (std::getline(lines, line)) {
            if (line.rfind("Official Results", 0) == 0) {
                official = true;
                std::getline(lines, line); // the header
                continue;
            }
            if (line.rfind("Crossing Records", 0) == 0)
                break;
            if (official) {
                std::istringstream fields(line);
                std::string place, car, tx;
                std::getline(fields, place, ',');
                std::getline(fields, car, ',');
                std::getline(fields, tx, ',');
                text += tx + " ";
            }
        }
        return text;
    }

    // The racers of an XML copy as "transponder:laps", in its order (the laps it shows are the
    // laps after the start, one less).
    static std::string OfficialOfXml(const std::string &path)
    {
        std::istringstream lines(ReadFileBytes(path));
        std::string line, text;
        const auto value = [](const std::string &line, const std::string &tag) {
            const std::string open = "\t\t<" + tag + ">";
            if (line.rfind(open, 0) != 0)
                return std::string();
            return line.substr(open.size(), line.find('<', open.size()) - open.size());
        };
        while (std::getline(lines, line)) {
            if (const std::string tx = value(line, "TXID"); !tx.empty())
                text += tx + ":";
            if (const std::string laps = value(line, "LAPS"); !laps.empty())
                text += std::to_string(std::stoi(laps) + 1) + " ";
        }
        return text;
    }

    // The official results every file of a STOP holds, as the standings give them.
    void ExpectFilesOfTheStop(const std::string &autoSave, const std::string &name, const std::string &standings)
    {
        std::string order;
        std::istringstream racers(standings);
        for (std::string racer; racers >> racer;)
            order += racer.substr(0, racer.find(':')) + " ";
        EXPECT_EQ(OfficialOfResults(autoSave), order) << autoSave;
        EXPECT_EQ(OfficialOfResults(g_WorkingDir + "/Results/" + name + ".csv"), order);
        EXPECT_EQ(OfficialOfXml(g_WorkingDir + "/UploadXML/" + name + ".xml"), standings);
    }

    std::uint32_t m_sequence = 0;
};

} // namespace

TEST_F(StopContinue, EachStopWritesItsOwnOfficialResults)
{
    Key(Qt::Key_F2);
    ASSERT_EQ(Race().m_bTiming, 1);
    // 1001 leads the first part, a lap ahead of 1002.
    ASSERT_NO_FATAL_FAILURE(Cross({{1001, 0}, {1002, 1}, {1001, 30}, {1002, 32}, {1001, 60}}));
    const std::string first = Standings();
    ASSERT_EQ(first, "1001:3 1002:2 ");
    ASSERT_NO_FATAL_FAILURE(Stop("first"));
    ASSERT_EQ(Race().m_bTiming, 0);
    ASSERT_EQ(AutoSaveCopies().size(), 1u);
    ExpectFilesOfTheStop(AutoSaveCopies()[0], "first", first);

    // Continued, 1002 goes two laps ahead of 1001.
    page->Button(SessionCommand::Continue)->click();
    ASSERT_EQ(Race().m_bTiming, 1);
    ASSERT_NO_FATAL_FAILURE(Cross({{1002, 61}, {1002, 90}, {1002, 120}, {1002, 150}, {1001, 155}}));
    const std::string second = Standings();
    ASSERT_EQ(second, "1002:6 1001:4 ");
    std::vector<std::string> before = AutoSaveCopies();
    ASSERT_NO_FATAL_FAILURE(Stop("second"));
    const std::string secondCopy = NewCopy(before);
    ASSERT_FALSE(secondCopy.empty());
    ExpectFilesOfTheStop(secondCopy, "second", second);

    // STOP on the stopped session: saved once more as it stands, the race unchanged.
    const std::size_t asked = m_choosers.Requests().size();
    before = AutoSaveCopies();
    ASSERT_NO_FATAL_FAILURE(Stop("third"));
    EXPECT_EQ(Race().m_bTiming, 0);
    ASSERT_EQ(m_choosers.Requests().size(), asked + 1);
    EXPECT_EQ(m_choosers.Requests().back().initialPath, g_WorkingDir + "/Results/Heat");
    const std::string thirdCopy = NewCopy(before);
    ASSERT_FALSE(thirdCopy.empty());
    EXPECT_EQ(Standings(), second);
    ExpectFilesOfTheStop(thirdCopy, "third", second);
}
