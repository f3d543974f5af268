#pragma once

#include "backoffice/assignmodel.h"
#include "engine/options.h"
#include "engine/windowmessages.h"
#include "platform/files.h"
#include "tests/engine/racefixture.h"
#include "tests/support/messageboxrecorder.h"
#include "tests/support/messagerecorder.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The outputs a take-over asks for, in order.
class RecordingOutputs : public CAssignOutputs
{
public:
    void ShowTransponderCheck(bool) override { calls.push_back("ShowTransponderCheck"); }
    void ResendRMonitorHeader() override { calls.push_back("ResendRMonitorHeader"); }
    void SendRunningOrder() override { calls.push_back("SendRunningOrder"); }
    void SendRaceState() override { calls.push_back("SendRaceState"); }
    void ClearBoard() override { calls.push_back("ClearBoard"); }
    void RefreshBoard() override { calls.push_back("RefreshBoard"); }

    std::vector<std::string> calls;
};

// A data root of its own with an "Assign" folder, a fresh race data store, the main window as
// a recorder and every message box recorded; the process-wide values the page reads and
// writes are put back afterwards.
class AssignFixture : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        m_savedRoot = g_WorkingDir;
        m_savedDuration = g_SessionDuration;
        m_savedUseDb = g_UseBackOfficeDb;
        g_WorkingDir = root.Path();
        g_SessionDuration = 0.0f;
        g_UseBackOfficeDb = 0;
        model.SetNoticeTarget(&mainWindow);
        MakeFolder(root.File("Assign"));
    }
    void TearDown() override
    {
        g_WorkingDir = m_savedRoot;
        g_SessionDuration = m_savedDuration;
        g_UseBackOfficeDb = m_savedUseDb;
        RaceFixture::TearDown();
    }

    std::string AssignFile(const std::string &name) const { return root.File("Assign/" + name); }
    void WriteAssign(const std::string &name, const std::string &bytes) const
    {
        WriteFileBytes(AssignFile(name), bytes);
    }
    std::string ReadAssign(const std::string &name) const { return ReadFileBytes(AssignFile(name)); }
    // The names in the folder, sorted as text.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(root.File("Assign")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Lists the folder and takes the named list over, as the operator's choice in the list.
    void Choose(const std::string &name)
    {
        model.RefreshAssignmentList();
        const int index = model.FindEntry(name);
        ASSERT_GE(index, 0) << "no list " << name;
        model.OnSelChangeAssignList(index);
    }

    std::vector<std::string> Row(int row) const
    {
        std::vector<std::string> texts;
        for (int col = CAssignModel::kTxId; col < CAssignModel::kColumnCount; ++col)
            texts.push_back(model.GetItemText(row, col));
        return texts;
    }

    TempDir root;
    MessageBoxRecorder boxes;
    MessageRecorder mainWindow;
    RecordingOutputs outputs;
    CAssignModel model{race, &outputs};

private:
    std::string m_savedRoot;
    float m_savedDuration = 0.0f;
    std::uint32_t m_savedUseDb = 0;
};
