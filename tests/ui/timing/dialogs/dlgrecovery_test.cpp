// The Recovery dialog on a decoder link that is not connected: what RECOVER does to the race
// data for the number of crossings the operator enters.

#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "platform/tonesink.h"
#include "tests/support/patience.h"
#include "ui/timing/dialogs/dlgrecovery.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class RecoveryDialogTest : public ::testing::Test
{
protected:
    // The decoder holds crossings 1001 to 1500, as its last range answer gave them.
    RecoveryDialogTest()
    {
        m_link.m_zarnFirstStored = 1001;
        m_link.m_zarnStoredCount = 500;
        m_race.m_recoverToSeq = 1500;
        m_race.m_nextSeq = 7;
        m_engine.m_bRecoveryPromptPending = 0;
    }

    std::size_t Crossings()
    {
        std::lock_guard lock(m_race.Mutex());
        return m_race.m_crossings.size();
    }

    CRaceData m_race;
    CRaceEngine m_engine{m_race};
    CDecoderLink m_link{m_engine, MakeNullToneSink()};
};

TEST_F(RecoveryDialogTest, RecoverSetsTheNextSequenceForTheCountEntered)
{
    struct Case
    {
        const char *typed;
        std::uint32_t nextSeq;
        int recover;
    };
    const Case cases[] = {
        {"20", 1481, 1},
        {"600", 1001, 1},
        {"500", 1001, 1},
        {"99999999999", 1001, 1},
        {"0", 7, 0},
        {"", 7, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        m_race.m_nextSeq = 7;
        m_engine.m_bRecoveryPromptPending = 0;
        CDlgRecovery dialog(m_link, m_race);
        dialog.show();
        dialog.m_crossingCount->setText(c.typed);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_recover, c.recover);
        EXPECT_EQ(m_race.m_nextSeq.load(), c.nextSeq);
        EXPECT_EQ(m_engine.m_bRecoveryPromptPending.load(), c.recover);
    }
}

TEST_F(RecoveryDialogTest, RaceDataIsClearedOnlyWhenAsked)
{
    {
        std::lock_guard lock(m_race.Mutex());
        CrossingRecord crossing;
        crossing.m_txId = 102;
        m_race.m_crossings.push_back(crossing);
    }
    CDlgRecovery keep(m_link, m_race);
    keep.show();
    keep.m_crossingCount->setText("20");
    keep.accept();
    EXPECT_EQ(Crossings(), 1u);

    CDlgRecovery clear(m_link, m_race);
    clear.show();
    clear.m_crossingCount->setText("20");
    clear.m_clearRaceData->setChecked(true);
    clear.accept();
    EXPECT_EQ(Crossings(), 0u);
}

TEST_F(RecoveryDialogTest, CancelChangesNothingAndTheIndexFollowsTheDecoder)
{
    CDlgRecovery dialog(m_link, m_race);
    dialog.show();
    m_race.m_recoverToSeq = 1512;
    // Shown at a later refresh, however late a busy machine runs the dialog's timer.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.m_currentIndex->text() == "1512"; },
                                static_cast<int>(std::chrono::milliseconds(kPatience).count())))
        << dialog.m_currentIndex->text().toStdString();
    dialog.m_crossingCount->setText("20");
    dialog.m_clearRaceData->setChecked(true);
    dialog.reject();
    EXPECT_EQ(dialog.m_recover, 0);
    EXPECT_EQ(m_race.m_nextSeq.load(), 7u);
    EXPECT_EQ(m_engine.m_bRecoveryPromptPending.load(), 0);
}

// A read-back under way says what it asked of the decoder, what came and what is missing, and
// follows it; its widest counts read whole.
TEST_F(RecoveryDialogTest, AReadBackShowsWhatItAskedWhatCameAndWhatIsMissing)
{
    m_link.m_decoderType = DecoderZarn;
    m_race.m_nextSeq = 5;
    m_link.StartRecovery();
    m_link.ReportStoredRange(8, 3); // 3 to 10: 5 to 10 asked
    CDlgRecovery dialog(m_link, m_race);
    dialog.show();
    EXPECT_EQ(dialog.m_readBack->text(), "Read-back: asked 6, come in 0, missing 0");
    m_link.HandOffResentCrossing({5, 7, 40, 1005, 0, 0, 0});
    EXPECT_TRUE(QTest::qWaitFor(
        [&dialog] { return dialog.m_readBack->text() == "Read-back: asked 6, come in 1, missing 0"; },
        static_cast<int>(std::chrono::milliseconds(kPatience).count())))
        << dialog.m_readBack->text().toStdString();
    m_link.StopTiming();

    dialog.m_readBack->setText("Read-back: asked 999999, come in 999999, missing 999999");
    const QLabel &line = *dialog.m_readBack;
    EXPECT_LE(QFontMetrics(line.font()).horizontalAdvance(line.text()), line.contentsRect().width());
    EXPECT_LE(line.geometry().right(), dialog.width());
}

} // namespace
