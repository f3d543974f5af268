#pragma once

#include "backoffice/db/backofficedb.h"
#include "core/pagehost.h"
#include "grid/gridctrl.h"
#include "engine/raceengine.h"
#include "outputs/sessionoutputs.h"
#include "platform/files.h"
#include "platform/qt/qtmessagetarget.h"
#include "tests/backoffice/db/backofficetables.h"
#include "tests/ui/uifixture.h"
#include "ui/assign/assigngrid.h"
#include "ui/assign/dlgassign.h"

#include <QCoreApplication>
#include <QListWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The main window as the Assign page sees it, and the session's outputs of a take-over with a
// record of what the page asked of the Timing page and the RMonitor clients.
class RecordingPageHost : public PageHost, public CAssignOutputs
{
public:
    explicit RecordingPageHost(Session &session) : m_session(session) {}
    SessionOutputs &Outputs() override { return m_session.Outputs(); }
    void SetMainWindowTitle(const std::string &) override {}
    bool IsPageShown(int page) const override { return page == kAssignPage; }
    void UpdateFtpControls() override {}

    void ShowTransponderCheck(bool reset) override
    {
        calls.push_back("ShowTransponderCheck");
        m_session.AssignOutputs().ShowTransponderCheck(reset);
    }
    void ResendRMonitorHeader() override
    {
        calls.push_back("ResendRMonitorHeader");
        m_session.AssignOutputs().ResendRMonitorHeader();
    }
    void SendRunningOrder() override { m_session.AssignOutputs().SendRunningOrder(); }
    void SendRaceState() override { m_session.AssignOutputs().SendRaceState(); }
    void ClearBoard() override { m_session.AssignOutputs().ClearBoard(); }
    void RefreshBoard() override { m_session.AssignOutputs().RefreshBoard(); }

    std::vector<std::string> calls;

private:
    Session &m_session;
};

// The Assign page on a data root of its own with an "Assign" folder, its back-office database
// on tables written by hand.
class AssignPageFixture : public UiFixture
{
protected:
    AssignPageFixture() { MakeFolder(g_WorkingDir + "/Assign"); }
    ~AssignPageFixture() override
    {
        page.reset();
        g_SessionDuration = 0.0f;
    }

    void Open()
    {
        page = std::make_unique<CDlgAssign>(host, Race(), host, db, nullptr);
        page->resize(1000, 700);
        page->show();
        Pump();
    }

    static void Pump() { QCoreApplication::processEvents(); }

    static std::string AssignFile(const std::string &name) { return g_WorkingDir + "/Assign/" + name; }
    static void WriteList(const std::string &name, const std::string &csv,
                          const std::string &dat = "Laps,10\r\nLength,402.500\r\nDuration,15\r\nBreakout,0.500\r\n")
    {
        WriteFileBytes(AssignFile(name + ".CSV"), csv);
        WriteFileBytes(AssignFile(name + ".DAT"), dat);
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        for (int row = 0; row < page->AssignList()->count(); ++row)
            entries.push_back(page->AssignList()->item(row)->text().toLatin1().toStdString());
        return entries;
    }

    // The operator's choice in the list of lists.
    void Choose(const std::string &entry)
    {
        const QList<QListWidgetItem *> found = page->AssignList()->findItems(QString::fromLatin1(entry), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << "no entry " << entry;
        page->AssignList()->setCurrentItem(found.first());
        Pump();
    }

    std::string Cell(int row, int col) const
    {
        return page->Grid()->GetItemText(row, col).toLatin1().toStdString();
    }
    std::vector<std::string> Column(int col) const
    {
        std::vector<std::string> texts;
        for (int row = 1; row < page->Grid()->GetRowCount(); ++row)
            texts.push_back(Cell(row, col));
        return texts;
    }

    // The end of an in-place edit of a cell, as the cell's editor hands it to the grid.
    void Edit(int row, int col, const std::string &text)
    {
        page->Grid()->OnEndEditCell(row, col, QString::fromLatin1(text));
        Pump();
    }

    // A back-office file of hand-written tables that the page's database opens.
    std::string BackOfficeFile(const std::string &name, std::vector<DbTable> tables)
    {
        const std::string path = m_dir.File(name);
        WriteFileBytes(path, "fixture " + name);
        m_files[path] = std::move(tables);
        return path;
    }

    RecordingPageHost host{TestSession()};
    std::map<std::string, std::vector<DbTable>> m_files;
    int m_loads = 0;
    CBackOfficeDb db{std::make_unique<FixtureLoader>(m_files, m_loads)};
    std::unique_ptr<CDlgAssign> page;
};
