#pragma once

#include "widgets/modaldialog.h"

class QCheckBox;
class QComboBox;

// "Time Display Settings": how the crossing panes show a crossing's time. Every change is
// stored at once ("ShowTOD", "GMTTime", "ShowTODDate", "PrecisionCrossTime"); OK and Cancel
// only close, so nothing is undone by Cancel.
class CDlgTimeDisplay : public CModalDialog
{
public:
    static constexpr int kDialogId = 241;
    static constexpr int kShowTimeOfDay = 1260;
    static constexpr int kDecoderTime = 1261;
    static constexpr int kIncludeDate = 1262;
    static constexpr int kPrecisionList = 1196;

    explicit CDlgTimeDisplay(QWidget *parent = nullptr);

protected:
    void OnInitDialog() override;

private:
    QCheckBox *m_chkShowTimeOfDay;
    QCheckBox *m_chkDecoderTime;
    QCheckBox *m_chkIncludeDate;
    QComboBox *m_precisionList;

    void OnPrecisionChange(int index);
};
