// The Setup page's FTP feed controls: the switch, the settings dialog, the statistics and the
// light, and what the feed reports from its worker thread.

#include "ui/setup/dlgsetup.h"

#include "core/pagehost.h"
#include "engine/options.h"
#include "engine/racedata.h"
#include "ui/setup/dialogs/dlgftpxmlupload.h"
#include "options/optiontable.h"
#include "outputs/sessionoutputs.h"
#include "widgets/dialogrunner.h"
#include "widgets/ledbutton.h"

#include <QCheckBox>
#include <QPlainTextEdit>

void CDlgSetup::OnEnableFtp()
{
    const bool timing = m_race.m_bTiming != 0;
    if (Check(kEnableFtpCheck)->isChecked()) {
        Option::EnableFtp.Set(1);
        if (timing)
            Control(kFtpSettingsButton)->setEnabled(false);
        m_host.StartFtpTimer();
        return;
    }
    Option::EnableFtp.Set(0);
    if (timing)
        m_host.Outputs().FtpFeed().RequestFtpClose();
    Control(kFtpSettingsButton)->setEnabled(true);
}

void CDlgSetup::UpdateFtpControls()
{
    Control(kFtpSettingsButton)->setEnabled(!(m_race.m_bTiming && g_EnableFtp));
}

void CDlgSetup::FlashFtpLed()
{
    m_ftpLight->ShowState(1);
}

void CDlgSetup::ShowUploadStats(const FtpFeedStats &stats)
{
    m_ftpStats->setPlainText(QString::fromLatin1(FormatUploadStats(stats)));
}

void CDlgSetup::OnFtpSettings()
{
    CDlgFtpXmlUpload dialog(m_host.Outputs().FtpFeed(), this);
    RunDialog(dialog);
}

void CDlgSetup::OnResetStats()
{
    CFtpFeed &feed = m_host.Outputs().FtpFeed();
    feed.ResetStats();
    ShowUploadStats(feed.Stats());
}

void CDlgSetup::OnFtpFeedEvent(const FtpFeedEvent &event)
{
    // From the feed's worker: the page's controls are touched on the page's own thread only,
    // and the worker never waits for it.
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            switch (event.kind) {
            case FtpFeedEvent::Kind::Uploaded:
                ShowUploadStats(event.stats);
                FlashFtpLed();
                break;
            case FtpFeedEvent::Kind::Failed:
                ShowUploadStats(event.stats);
                break;
            case FtpFeedEvent::Kind::SwitchedOff:
                RefreshDeviceStatus();
                break;
            case FtpFeedEvent::Kind::Reconnected:
                break;
            }
        },
        Qt::QueuedConnection);
}
