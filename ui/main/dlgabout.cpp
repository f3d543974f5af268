/*
 * Shows the program's version in a small box closed by OK. The constructor leaves the version
 * label empty; OnInitDialog fills it with the text VersionText makes for the current mode.
 */
#include "ui/main/dlgabout.h"

#include "engine/options.h"
#include "platform/cformat.h"
#include "resources/images.h"
#include "resources/resourceids.h"
#include "widgets/dialogtemplate.h"

#include <QLabel>
#include <QPushButton>

CDlgAbout::CDlgAbout(QWidget *parent) : CModalDialog(parent), m_version(new QLabel(this))
{
    setObjectName(ControlName(kDialogId));
    setWindowTitle(QStringLiteral("About Tavrick"));
    DialogTemplate dialog(this, 196, 59);
    auto *icon = dialog.Add(new QLabel(this), -1, 11, 17, 20, 20);
    icon->setPixmap(LoadIconResource(IDI_ABOUT));
    dialog.Add(m_version, kVersionLabel, 40, 10, 119, 8);
    dialog.AddText(QStringLiteral("Tavrick"), 40, 25, 119, 8);
    auto *ok = dialog.Add(new QPushButton(QStringLiteral("OK"), this), 1, 139, 38, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

std::string CDlgAbout::VersionText(bool demoMode)
{
    return FormatC(demoMode ? "Version: %sD" : "Version: %s", TAVRICK_FILE_VERSION);
}

void CDlgAbout::OnInitDialog()
{
    m_version->setText(QString::fromLatin1(VersionText(g_DemoMode != 0)));
}
