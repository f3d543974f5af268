/*
 * Defines the session duration shared across threads and the Assign page's bare widget.
 */
#include "ui/dlgassign.h"

std::atomic<float> g_SessionDuration{0.0f};

CDlgAssign::CDlgAssign(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
}

CDlgAssign::~CDlgAssign() = default;
