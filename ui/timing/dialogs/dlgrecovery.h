#pragma once

#include "widgets/modaldialog.h"

class CDecoderLink;
class CRaceData;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

// "Recovery": how many stored crossings to fetch back from the decoder after a failure. Run
// modally by the Timing page's Recover command; the caller reads m_recover after OK: 1 when a
// number of crossings was entered and the decoder's read-back has been set up, 0 when the
// operator asked for the most recent session (the recovery file).
class CDlgRecovery : public CModalDialog
{
public:
    static constexpr int kDialogId = 191;
    static constexpr int kCurrentIndex = 1258;
    static constexpr int kCrossingCount = 1259;
    static constexpr int kClearRaceData = 1260;
    // How often "Current Index" follows the decoder's answer to the range request, and the
    // read-back's counts what it does.
    static constexpr int kIndexRefreshMs = 1000;

    CDlgRecovery(CDecoderLink &link, CRaceData &race, QWidget *parent = nullptr);

    int m_recover = 0;
    QLineEdit *m_crossingCount;
    QCheckBox *m_clearRaceData;
    QLabel *m_currentIndex;
    // What a read-back under way asked of the decoder, what came and what it gave up.
    QLabel *m_readBack;

    // RECOVER: sets up the read-back when a number other than 0 was entered, then ends with OK.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void ShowDecoderState();

    CDecoderLink &m_link;
    CRaceData &m_race;
    QTimer *m_indexTimer;
};
