#pragma once

#include "platform/appmessages.h"
#include "widgets/modaldialog.h"

class CBrowseEdit;
class NumberOption;
class CRaceData;
class QCheckBox;
class QPlainTextEdit;
class QtMessageTarget;

// "Print Notes": the notes the printouts put under the header, the picture in the page's top
// right corner, and the form of the printout. The picture and form choices are stored the
// moment a check box is clicked; the notes are taken only on OK. The caller sets
// m_bShowFormats and m_bGridFormat before the run and reads m_bGridFormat, m_bLapChart and
// m_bRaceOrder after it, whatever its result.
class CDlgPrintNotes : public CModalDialog
{
public:
    static constexpr int kDialogId = 180;
    static constexpr int kNotes = 1171;
    static constexpr int kImagePath = 1238;
    static constexpr int kPrintImage = 1180;
    static constexpr int kGridFormat = 1260;
    static constexpr int kLapChartFormat = 1216;
    static constexpr int kShowRaceOrder = 1217;

    explicit CDlgPrintNotes(CRaceData &race, QWidget *parent = nullptr);

    int m_bShowFormats = 0; // 1 shows the lap chart and race order checks
    int m_bLapChart = 0;
    int m_bRaceOrder = 0;
    int m_bGridFormat = 0;

    QPlainTextEdit *m_notes;
    CBrowseEdit *m_imagePath;
    QCheckBox *m_printImage;
    QCheckBox *m_gridFormat;
    QCheckBox *m_lapChartFormat;
    QCheckBox *m_showRaceOrder;

    // OK: the notes replace the session's print notes.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    void OnPrintImage(bool checked);
    void OnLapChartFormat(bool checked);
    void OnShowRaceOrder(bool checked);
    void OnGridFormat(bool checked);
    // A chart form checked or cleared: checking it clears the other chart form and the grid
    // format and stores the chosen key before the other one.
    void ChooseChart(bool checked, int &chosen, const NumberOption &chosenOption, QCheckBox *other,
                     int &otherChosen, const NumberOption &otherOption);
    LRESULT OnImagePathChosen(WPARAM wParam, LPARAM lParam);

    CRaceData &m_race;
    QtMessageTarget *m_target;
};
