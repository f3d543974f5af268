#pragma once

#include "widgets/modaldialog.h"

#include <cstdint>

class QCheckBox;
class CRaceData;
class QLabel;
class QLineEdit;

// "Track Length": the default track length of new assignment lists ("TrackLength") and its
// unit ("Metric"). Ticking "Use Metric Units" converts the length shown at once and stores the
// unit; OK stores the length when the edit holds a decimal number, and closes either way.
// Cancel puts back the unit and the length the dialog opened with, so that a unit is never
// kept without the length that goes with it.
class CDlgTrackLength : public CModalDialog
{
public:
    static constexpr int kDialogId = 173;
    static constexpr int kLengthEdit = 1134;
    static constexpr int kMetricCheck = 1135;
    static constexpr int kUnitText = 1136;

    explicit CDlgTrackLength(const CRaceData &race, QWidget *parent = nullptr);

    // The unit of a length: "KM" while "Metric" is on, else "Miles".
    static const char *UnitText(bool metric);

    void accept() override;
    void reject() override;

protected:
    void OnInitDialog() override;

private:
    const CRaceData &m_race;
    QLineEdit *m_lengthEdit;
    QLabel *m_unitText;
    QCheckBox *m_chkMetric;

    void OnMetric(bool checked);
    void ShowLength();

    std::uint32_t m_openedMetric = 0;
    float m_openedLength = 0.0f;
};
