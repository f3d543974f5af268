#include "ui/setup/dlgsetup.h"

CDlgSetup::CDlgSetup(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
}

CDlgSetup::~CDlgSetup() = default;

void CDlgSetup::RefreshDeviceStatus() {}

void CDlgSetup::ShowDecoderStatus() {}

void CDlgSetup::UpdateFtpControls() {}
