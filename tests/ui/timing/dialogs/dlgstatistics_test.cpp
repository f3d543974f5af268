/*
 * Checks the statistics dialog against a link, an engine and race data whose fields the tests set
 * directly. The counters and the recovery status flow from those objects to the labels, once when
 * the dialog is built and again on UpdateCounters, which the tests call after changing a value.
 * The update rate also flows the other way: editing the field stores it in the link.
 */
#include "engine/raceengine.h"
#include "links/decoderlink.h"
#include "platform/tonesink.h"
#include "ui/timing/dialogs/dlgstatistics.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

class StatisticsTest : public ::testing::Test
{
protected:
    // The order matters: the engine is built on the race data and the link on the engine, and
    // destruction runs in reverse.
    CRaceData m_race;
    CRaceEngine m_engine{m_race};
    CDecoderLink m_link{m_engine, MakeNullToneSink()};
};

TEST_F(StatisticsTest, ShowsTheCountersAndTheRecoveryState)
{
    m_link.m_crcErrors = 3;
    m_link.m_seqGaps = 5;
    m_link.m_statusUpdateRate = 250.4;
    m_engine.m_bRecovering = 1;
    m_engine.m_resentCount = 37;
    CDlgStatistics dialog(m_link, m_engine, m_race);
    EXPECT_EQ(dialog.m_crcErrors->text(), "3");
    EXPECT_EQ(dialog.m_seqErrors->text(), "5");
    EXPECT_EQ(dialog.m_updateRate->text(), "250");
    // The text set while the dialog is built has no race state; UpdateCounters adds ", Race" or ",
    // Stopped" after it.
    EXPECT_EQ(dialog.m_recoverStatus->text(), "37: Recovery On");

    m_link.m_crcErrors = 4;
    m_race.m_bTiming = 1;
    // The field and the link are made to differ, 100 against 7, to show that a refresh leaves the
    // rate field as the operator typed it.
    dialog.m_updateRate->setText("100");
    m_link.m_statusUpdateRate = 7;
    dialog.UpdateCounters();
    EXPECT_EQ(dialog.m_crcErrors->text(), "4");
    EXPECT_EQ(dialog.m_recoverStatus->text(), "37: Recovery On, Race");
    EXPECT_EQ(dialog.m_updateRate->text(), "100");

    m_engine.m_bRecovering = 0;
    m_race.m_bTiming = 0;
    dialog.UpdateCounters();
    EXPECT_EQ(dialog.m_recoverStatus->text(), "37: Recovery Off, Stopped");
}

TEST_F(StatisticsTest, EditingTheRateStoresIt)
{
    CDlgStatistics dialog(m_link, m_engine, m_race);
    dialog.m_updateRate->setText("1500");
    EXPECT_DOUBLE_EQ(m_link.m_statusUpdateRate.load(), 1500.0);
    // An empty field stores a rate of zero; the earlier 1500 does not stay in force.
    dialog.m_updateRate->clear();
    EXPECT_DOUBLE_EQ(m_link.m_statusUpdateRate.load(), 0.0);
}

// A ZARN read-back tells how many stored crossings it asked for, how many came in and how many
// it gave up.
TEST_F(StatisticsTest, AReadBackShowsWhatItAskedWhatCameAndWhatIsMissing)
{
    m_link.m_decoderType = DecoderZarn;
    m_race.m_nextSeq = 5;
    m_link.StartRecovery();
    m_link.ReportStoredRange(8, 3); // 3 to 10: 5 to 10 asked
    CDlgStatistics dialog(m_link, m_engine, m_race);
    EXPECT_EQ(dialog.m_recoverStatus->text(), "0: Recovery On (asked 6, come in 0, missing 0)");
    m_link.HandOffResentCrossing({5, 7, 40, 1005, 0, 0, 0});
    // The number in front comes from this engine counter and "come in" from the link's read-back,
    // so the test raises the counter itself to move both.
    ++m_engine.m_resentCount;
    dialog.UpdateCounters();
    EXPECT_EQ(dialog.m_recoverStatus->text(), "1: Recovery On (asked 6, come in 1, missing 0), Race");
    m_link.StopTiming();
}

// The recovery status reads whole in its field, a long count and the race state after it.
TEST_F(StatisticsTest, TheRecoverStatusIsNotCut)
{
    CDlgStatistics dialog(m_link, m_engine, m_race);
    dialog.show();
    for (const int count : {185, 99999})
        for (const std::uint8_t timing : {1, 0}) {
            m_engine.m_resentCount = count;
            m_race.m_bTiming = timing;
            dialog.UpdateCounters();
            const QLabel &field = *dialog.m_recoverStatus;
            EXPECT_LE(QFontMetrics(field.font()).horizontalAdvance(field.text()), field.contentsRect().width())
                << field.text().toStdString();
            // A field wide enough for its text could still run past the dialog's edge, so its
            // position is checked as well.
            EXPECT_LE(field.geometry().right(), dialog.width()) << field.text().toStdString();
        }
}
