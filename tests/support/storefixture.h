#pragma once

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "engine/windowmessages.h"
#include "platform/files.h"
#include "options/optiontable.h"
#include "reports/timeremaining.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A settings store and a data root of the test's own, the user's key folder in it, the message
// boxes recorded, and the process-wide values as a fresh start finds them.
class StoreFixture : public ::testing::Test
{
protected:
    StoreFixture()
        : m_config("XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str()),
          m_store(std::make_unique<CSettingsStore>(m_dir.File("tavrick.QSX")))
    {
        SetSettingsStore(m_store.get());
        g_WorkingDir = m_dir.Path() + "/data";
        MakeFolder(g_WorkingDir);
        ResetProcess();
    }

    ~StoreFixture() override
    {
        ResetProcess();
        SetSettingsStore(nullptr);
    }

    // Every process-wide value as a fresh start finds it, whatever the test before left: the
    // options through their table and the outputs' switches.
    static void ResetProcess()
    {
        ResetOptionsToDefaults();
        g_SessionDuration = 0.0f;
        SetTimeRemainingText({});
        g_ViewerServerOn = 0;
        g_RMonitorTcpOn = 0;
        g_RMonitorSerialOn = 0;
        g_LapReceiverOn = 0;
    }

    // A serial port that is not there, so that no test opens a device of the machine.
    void NoSerialPorts()
    {
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM1", m_dir.File("no-such-port"));
    }

    std::string StoredText(const char *section, const char *key)
    {
        m_store->OpenKey(kSettingsRoot, section);
        std::string text;
        return m_store->QueryString(text, key) == 0 ? text : "<missing>";
    }

    std::int64_t StoredNumber(const char *section, const char *key)
    {
        m_store->OpenKey(kSettingsRoot, section);
        std::uint32_t number = 0;
        return m_store->QueryDword(number, key) == 0 ? static_cast<std::int64_t>(number) : -1;
    }

    TempDir m_dir;
    ScopedEnv m_config;
    std::unique_ptr<CSettingsStore> m_store;
    MessageBoxRecorder m_boxes;
};
