#pragma once

#include "engine/options.h"
#include "engine/raceengine.h"
#include "engine/settingsstore.h"
#include "links/decoderlink.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/tempdir.h"

#include <mutex>
#include <string>
#include <vector>

// A data root, a settings store, a main window that records what it gets, and a race engine
// with its decoder link (no sound device), with the process-wide values put back afterwards:
// what the links' tests and benchmarks run a link in.
class LinkSetup
{
public:
    LinkSetup() : m_store(m_dir.File("tavrick.QSX"))
    {
        SetSettingsStore(&m_store);
        m_savedWorkingDir = g_WorkingDir;
        g_WorkingDir = m_dir.Path();
        link.SetNoticeTarget(&window);
        engine.SetCrossingTarget(&window);
        g_DemoMode = 0;
        g_Sound = 0;
        g_DecoderSeq = 0;
        g_BusState = 0;
        g_TicksPerSecond = 65536;
    }
    ~LinkSetup()
    {
        link.Close();
        g_WorkingDir = m_savedWorkingDir;
        g_DemoMode = 0;
        SetSettingsStore(nullptr);
    }
    LinkSetup(const LinkSetup &) = delete;
    LinkSetup &operator=(const LinkSetup &) = delete;

    std::vector<CrossingRecord> Logged()
    {
        std::lock_guard lock(race.Mutex());
        return {race.m_crossings.begin(), race.m_crossings.end()};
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
