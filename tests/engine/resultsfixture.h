#pragma once

#include "engine/resultsfiles.h"
#include "tests/engine/fakeresultspage.h"
#include "tests/engine/racefixture.h"
#include "tests/support/tempdir.h"

// A race data store with the data root in a folder of its own, and the results files of a
// page the test plays.
class ResultsFixture : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        m_savedWorkingDir = g_WorkingDir;
        g_WorkingDir = dir.Path();
    }
    void TearDown() override
    {
        g_WorkingDir = m_savedWorkingDir;
        RaceFixture::TearDown();
    }

    TempDir dir;
    FakeResultsPage page{&race};
    CResultsFiles files{page, race};

private:
    std::string m_savedWorkingDir;
};
