#pragma once

#include "engine/settingsstore.h"
#include "tests/support/ptypair.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A machine whose only serial ports are the pseudo-terminals a test plugs in: every COM number
// of the default device table points at a path that does not exist until a test plugs a
// device in under it.
class PortsFixture : public ::testing::Test
{
protected:
    static constexpr int kTablePorts = 48;

    PortsFixture() : m_store(m_dir.File("settings.QSX"))
    {
        SetSettingsStore(&m_store);
        for (int port = 1; port <= kTablePorts; ++port)
            SetDevice(port, m_dir.File("absent" + std::to_string(port)));
    }
    ~PortsFixture() override { SetSettingsStore(nullptr); }

    void SetDevice(int port, const std::string &path)
    {
        WriteSettingString(kSettingsRoot, "SerialPorts", "COM" + std::to_string(port), path);
    }
    // A device appears under the COM number.
    PtyPair &Plug(int port)
    {
        m_devices.push_back(std::make_unique<PtyPair>());
        SetDevice(port, m_devices.back()->SlavePath());
        return *m_devices.back();
    }

    TempDir m_dir;
    CSettingsStore m_store;
    std::vector<std::unique_ptr<PtyPair>> m_devices;
};
