#pragma once

#include "core/sessioncommandtable.h"
#include "engine/options.h"
#include "grid/gridctrl.h"
#include "links/signwriter.h"
#include "platform/qt/qtmessagetarget.h"
#include "tests/support/filechooserrecorder.h"
#include "tests/support/modaldriver.h"
#include "tests/support/patience.h"
#include "tests/ui/uifixture.h"
#include "ui/main/dlgmain.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/dlgtiming.h"
#include "ui/timing/flagbar.h"
#include "ui/timing/panesplitter.h"
#include "ui/timing/placegrid.h"
#include "widgets/styledlabel.h"
#include "widgets/colortabctrl.h"
#include "widgets/iconbutton.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Answers the next modal dialog a command runs, whatever its type.
using ModalDialogAnswer = ModalAnswer<QDialog>;

// The program's main window with the demo decoder, the Timing page selected, the file choosers
// cancelled, and the flag buttons reachable by name.
class TimingPageFixture : public UiFixture
{
protected:
    TimingPageFixture()
    {
        DriveTheSessionOf(window);
        NoSerialPorts();
        WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 1);
    }

    ~TimingPageFixture() override
    {
        if (window && window->isVisible())
            window->close();
        window.reset();
        g_ViewerServerOn = 0;
        g_RMonitorTcpOn = 0;
        g_DemoMode = 0;
    }

    // The main window made, not yet started: what the test puts into its session now is there
    // when the window starts, as a session brought back is.
    void Make()
    {
        window = std::make_unique<CDlgMain>();
    }
    void Open()
    {
        if (!window)
            Make();
        window->OnInitDialog();
        Pump();
        page = window->TimingPage();
        window->Tabs()->SelectTab(2);
        Pump();
    }

    static void Pump() { QCoreApplication::processEvents(); }
    // Until the pages have shown the crossings posted to the window.
    void PumpUntilPassingsShown()
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        Pump();
        while (window->PassingsWaitingToBeShown() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Pump();
        }
    }

    static void PumpFor(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Lets the demo decoder's crossings in until the standings hold that many racers.
    bool WaitForRacers(std::size_t count)
    {
        CRaceData &race = Race();
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            {
                std::lock_guard lock(race.Mutex());
                if (race.m_racers.GetCount() >= count)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Presses a function key with the focus on the widget (the place grid by default).
    void Key(Qt::Key key, QWidget *where = nullptr)
    {
        QTest::keyClick(where ? where : page->Places().Grid(), key);
    }

    // The enable state of PRE-START, START, CAUTION, CAUTION - SCORE, RED FLAG, FINISH, STOP,
    // CONTINUE, LINEUP and "Refresh Network", as 1s and 0s.
    std::string Buttons() const
    {
        std::string pattern;
        for (const SessionCommandRow &row : kSessionCommandRows)
            pattern += page->Button(row.id)->isEnabled() ? '1' : '0';
        return pattern;
    }

    // The flag-state bytes: timing, pre-start, caution, caution-score, red flag, finish.
    std::string FlagBytes()
    {
        const CRaceData &race = Race();
        std::string bytes;
        for (int value : {int(race.m_bTiming), int(race.m_bPreStart), int(race.m_bCaution),
                          int(race.m_bCautionScore), int(race.m_bRedFlag), int(race.m_bFinish)})
            bytes += value ? '1' : '0';
        return bytes;
    }

    FileChooserRecorder m_choosers;
    std::unique_ptr<CDlgMain> window;
    CDlgTiming *page = nullptr;
};
