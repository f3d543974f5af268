#include "ui/setup/dlgsetup.h"

#include <QCheckBox>

namespace {

constexpr int kScoreboardOutputId = 1103;

} // namespace

CDlgSetup::CDlgSetup(QWidget *parent)
    : QWidget(parent), m_chkScoreboard(new QCheckBox(QStringLiteral("Enable Scoreboard Output"), this))
{
    setObjectName(QStringLiteral("id%1").arg(kDialogId));
    m_chkScoreboard->setObjectName(QStringLiteral("id%1").arg(kScoreboardOutputId));
}

CDlgSetup::~CDlgSetup() = default;

void CDlgSetup::RefreshDeviceStatus() {}

void CDlgSetup::ShowDecoderStatus() {}

void CDlgSetup::UpdateFtpControls() {}

void CDlgSetup::OnSignPortLost()
{
    m_chkScoreboard->setChecked(false);
}

bool CDlgSetup::ScoreboardOutputShown() const
{
    return m_chkScoreboard->isChecked();
}
