#pragma once

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "links/decoderlink.h"
#include "links/tonequeue.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/tempdir.h"

#include <mutex>
#include <string>

// A data root, a settings store, a main window that records what it gets and a decoder link,
// with the process-wide values put back afterwards.
class LinkBench
{
public:
    LinkBench() : m_store(m_dir.File("tavrick.QSX"))
    {
        SetSettingsStore(&m_store);
        m_savedWorkingDir = g_WorkingDir;
        g_WorkingDir = m_dir.Path();
        link.SetNoticeTarget(&window);
        engine.SetCrossingTarget(&window);
        g_DemoMode = 0;
        g_Sound = 0;
        g_TicksPerSecond = 65536;
    }
    ~LinkBench()
    {
        link.Close();
        g_WorkingDir = m_savedWorkingDir;
        g_DemoMode = 0;
        SetSettingsStore(nullptr);
    }

    bool Logged()
    {
        std::lock_guard lock(race.Mutex());
        return !race.m_crossings.empty();
    }

    TempDir m_dir;
    CSettingsStore m_store;
    MessageBoxRecorder boxes;
    MessageRecorder window;
    CRaceData race;
    CRaceEngine engine{race};
    CDecoderLink link{engine, MakeNullToneSink()};

private:
    std::string m_savedWorkingDir;
};

