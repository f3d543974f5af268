#pragma once

#include "widgets/modaldialog.h"

#include <string>

class QLabel;

// "About Tavrick": the program's icon, its version and OK. The version is the four numbers of
// the program's file version, with a "D" after it while the demo decoder runs.
class CDlgAbout : public CModalDialog
{
public:
    static constexpr int kDialogId = 100;
    static constexpr int kVersionLabel = 1047;

    explicit CDlgAbout(QWidget *parent = nullptr);

    // "Version: <version>", or "Version: <version>D" in demo mode.
    static std::string VersionText(bool demoMode);

    QLabel *m_version;

protected:
    void OnInitDialog() override;
};
