#include "ui/assign/dlgassign.h"

CDlgAssign::CDlgAssign(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
}

CDlgAssign::~CDlgAssign() = default;
