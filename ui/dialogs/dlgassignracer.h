#pragma once

#include "widgets/modaldialog.h"

#include <cstdint>

class CRaceData;
class CStyledLabel;
class QLineEdit;
class QWidget;

// "Assign": the car number, names and misc text of one racer of the current session, shown
// and changed in the racer lists of the race data store only (the assignment list and its
// files stay as they are). The caller sets m_txId before the dialog runs and redraws its own
// views afterwards.
class CDlgAssignRacer : public CModalDialog
{
public:
    static constexpr int kDialogId = 186;
    static constexpr int kTxEdit = 1186;
    static constexpr int kCarNumberEdit = 1187;
    static constexpr int kFirstNameEdit = 1188;
    static constexpr int kLastNameEdit = 1189;
    static constexpr int kMiscEdit = 1190;
    static constexpr int kSerialLabel = 1348;

    explicit CDlgAssignRacer(CRaceData &race, QWidget *parent = nullptr);

    QLineEdit *m_editMisc;
    QLineEdit *m_editCarNumber;
    QLineEdit *m_editLastName;
    QLineEdit *m_editFirstName;
    QLineEdit *m_editTx;
    std::int32_t m_txId = 0;
    CStyledLabel *m_lblSerial;

    // OK: the racer's texts are written, when he is still among the racers.
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    CRaceData &m_race;
};

// Runs the dialog for the racer with that transponder, on the race data given; true when it
// ended with OK. For the Timing page's Assign commands and the results pane's double click.
bool RunAssignRacer(CRaceData &race, std::int32_t txId, QWidget *parent);
