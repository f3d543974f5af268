#pragma once

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "reports/ftp/ftpfeedlistener.h"
#include "tests/peers/ftpserverpeer.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A settings store of the test's own with the user's key folder beside it, the message boxes
// recorded, and an FTP server on 127.0.0.1 with a user who may write ("timer") and one who
// may only read ("guest"). The feed options are as an empty store leaves them.
class FtpFixture : public ::testing::Test
{
protected:
    static constexpr const char *kPassword = "pit lane 7";

    FtpFixture()
        : m_config("XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str()),
          m_store(std::make_unique<CSettingsStore>(m_dir.File("tavrick.QSX")))
    {
        SetSettingsStore(m_store.get());
        ResetFeedOptions();
    }

    ~FtpFixture() override
    {
        ResetFeedOptions();
        SetSettingsStore(nullptr);
    }

    void SetUp() override { ASSERT_TRUE(m_server.Running()); }

    static void ResetFeedOptions()
    {
        g_EnableFtp = 0;
        g_FtpXmlServer.clear();
        g_FtpXmlServerIP.clear();
        g_FtpXmlUsername.clear();
        g_FtpXmlPassword.clear();
        g_FtpXmlPath.clear();
        g_FtpXmlUpdateInterval = 5;
    }

    std::string StoredText(const char *key)
    {
        m_store->OpenKey(kSettingsRoot, "Miscl");
        std::string text;
        return m_store->QueryString(text, key) == 0 ? text : "<missing>";
    }

    TempDir m_dir;
    ScopedEnv m_config;
    std::unique_ptr<CSettingsStore> m_store;
    MessageBoxRecorder m_boxes;
    FtpServerPeer m_server{{.users = {{"timer", kPassword}, {"guest", "look", false}}}};
};

// Every event of a feed, kept as it came from whichever thread.
class RecordingFeedListener : public CFtpFeedListener
{
public:
    void OnFtpFeedEvent(const FtpFeedEvent &event) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }

    std::vector<FtpFeedEvent> Events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

    int Count(FtpFeedEvent::Kind kind) const
    {
        int count = 0;
        for (const FtpFeedEvent &event : Events())
            count += event.kind == kind ? 1 : 0;
        return count;
    }

    std::string LastText(FtpFeedEvent::Kind kind) const
    {
        std::string text;
        for (const FtpFeedEvent &event : Events())
            if (event.kind == kind)
                text = event.text;
        return text;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<FtpFeedEvent> m_events;
};
