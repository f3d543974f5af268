#pragma once

#include <QDialog>

class CDecoderLink;
class CRaceData;
class CRaceEngine;
class QLabel;
class QLineEdit;

// "Statistics": the decoder link's error counters and the recovery state, opened with Ctrl+D
// on the Timing page. Created once and kept for the life of the page, hidden or shown; the
// values are refreshed when it opens and on every error report of the link.
class CDlgStatistics : public QDialog
{
public:
    static constexpr int kDialogId = 190;
    static constexpr int kCrcErrors = 1229;
    static constexpr int kSeqErrors = 1230;
    static constexpr int kUpdateRate = 1231;
    static constexpr int kRecoverStatus = 1331;

    CDlgStatistics(CDecoderLink &link, CRaceEngine &engine, CRaceData &race,
                   QWidget *parent = nullptr);

    // On every error report of the decoder link; the update rate is left as it is.
    void UpdateCounters();

    QLabel *m_crcErrors;
    QLabel *m_seqErrors;
    QLineEdit *m_updateRate = nullptr;
    QLabel *m_recoverStatus;

private:
    void OnInitDialog();
    void ShowErrorCounters();
    QString RecoveryText() const;
    void OnUpdateRateChange();

    CDecoderLink &m_link;
    CRaceEngine &m_engine;
    CRaceData &m_race;
};
