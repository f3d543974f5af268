#pragma once

#include "engine/raceengine.h"
#include "outputs/sessionoutputs.h"
#include "links/signwriter.h"
#include "tests/ui/uifixture.h"
#include "core/decodercontrol.h"
#include "core/pagehost.h"
#include "core/sessionview.h"
#include "ui/setup/dlgsetup.h"
#include "widgets/dialogrunner.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The decoder link as the page drives it: every call recorded, the answers set by the test.
class RecordingDecoder : public DecoderControl
{
public:
    void StopTiming() override { m_calls.push_back("StopTiming"); }
    void Close() override { m_calls.push_back("Close"); }
    bool OpenSerial(int port) override
    {
        m_calls.push_back("OpenSerial " + std::to_string(port));
        return m_serialOpens;
    }
    int StartReader() override
    {
        m_calls.push_back("StartReader");
        return m_readerResult;
    }
    int StartTcpReader(const std::string &address, int port) override
    {
        m_calls.push_back("StartTcpReader " + address + ":" + std::to_string(port));
        return m_readerResult;
    }
    void GetStatusTexts(std::string &clock, std::string &id, std::string &version) const override
    {
        clock = m_status[0];
        id = m_status[1];
        version = m_status[2];
    }
    std::optional<std::uint32_t> FindDeviceServer() override
    {
        m_calls.push_back("FindDeviceServer");
        return m_deviceServer;
    }
    void UseDeviceServer(DiscoveryPage *, std::uint32_t) override
    {
        m_calls.push_back("UseDeviceServer");
    }

    std::vector<std::string> m_calls;
    std::optional<std::uint32_t> m_deviceServer;
    bool m_serialOpens = true;
    int m_readerResult = 0;
    std::string m_status[3] = {"Clock OK", "ID 42", "v3.1"};
};

// What the main window offers the page, recorded: the servers, STOP; and the session's view, the
// Timing page's refreshes after an option, recorded too.
class RecordingHost : public PageHost, public SessionView
{
public:
    explicit RecordingHost(Session &session) : m_session(session) { session.SetView(this); }
    ~RecordingHost() override { m_session.SetView(nullptr); }
    SessionOutputs &Outputs() override { return m_session.Outputs(); }
    void SetMainWindowTitle(const std::string &) override {}
    bool IsPageShown(int page) const override { return page == kSetupPage; }
    void UpdateFtpControls() override {}
    int StartViewerServer() override
    {
        m_calls.push_back("StartViewerServer");
        return 0;
    }
    void StopViewerServer() override { m_calls.push_back("StopViewerServer"); }
    void EnableRecoverCommand(bool enable) override { m_recoverEnabled = enable; }
    bool StartRMonitorServer() override
    {
        m_calls.push_back("StartRMonitorServer");
        return true;
    }
    void StopRMonitorServer() override { m_calls.push_back("StopRMonitorServer"); }
    void StopSession() override
    {
        m_calls.push_back("StopSession");
        m_session.Race().m_bTiming = 0;
    }
    void ResizePlaceGridRows() override { m_calls.push_back("ResizePlaceGridRows"); }
    void RefillCrossings() override { m_calls.push_back("RefillCrossings"); }
    void ShowNewCrossings() override { m_calls.push_back("ShowNewCrossings"); }
    void StartFtpTimer() override { m_calls.push_back("StartFtpTimer"); }

    std::vector<std::string> m_calls;
    bool m_recoverEnabled = false;

private:
    // Its FTP feed is never ticked: no test reaches a server through it.
    Session &m_session;
};

// The Setup page on a recording host and decoder, made by Open() from the store the test wrote;
// its dialogs run through the test's script, which works the shown dialog, ends it and returns its
// result (without a script every dialog is cancelled).
class SetupPageFixture : public UiFixture
{
protected:
    using Script = std::function<int(QDialog &)>;

    SetupPageFixture()
    {
        NoSerialPorts();
        m_previousRunner = SetDialogRunner([this](QDialog &dialog) {
            dialog.show();
            QCoreApplication::processEvents();
            m_dialogTitles.push_back(dialog.windowTitle().toStdString());
            if (!m_script) {
                dialog.reject();
                return static_cast<int>(QDialog::Rejected);
            }
            return m_script(dialog);
        });
    }

    ~SetupPageFixture() override
    {
        page.reset();
        SetDialogRunner(m_previousRunner);
    }

    void Open()
    {
        LoadOptions();
        page = std::make_unique<CDlgSetup>(host, decoder, TestSession());
        page->show();
        QCoreApplication::processEvents();
        decoder.m_calls.clear();
        host.m_calls.clear();
    }

    template<typename Widget = QWidget>
    Widget *Control(int id) const
    {
        return page->findChild<Widget *>(QStringLiteral("id%1").arg(id));
    }

    template<typename Widget = QWidget>
    static Widget *DialogControl(QDialog &dialog, int id)
    {
        return dialog.findChild<Widget *>(QStringLiteral("id%1").arg(id));
    }

    void Click(int id) { Control<QAbstractButton>(id)->click(); }
    std::string TextOf(int id) const { return Control<QLabel>(id)->text().toStdString(); }
    bool Checked(int id) const { return Control<QAbstractButton>(id)->isChecked(); }

    RecordingDecoder decoder;
    // The session is made first, so that the options fed to it at Open are loaded into it.
    RecordingHost host{TestSession()};
    std::unique_ptr<CDlgSetup> page;
    Script m_script;
    std::vector<std::string> m_dialogTitles;

private:
    DialogRunner m_previousRunner;
};
