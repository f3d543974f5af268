#pragma once

#include "engine/resultsfiles.h"
#include "tests/core/quietcommandpage.h"
#include "tests/engine/fakeresultspage.h"
#include "core/resultsfilecommands.h"
#include "upload/resultsconversion.h"

// The Timing page without its grids, as the conversion sees it: only its results files and
// their commands are real.
class SessionPage : public QuietCommandPage
{
public:
    explicit SessionPage(CRaceData &race)
        : m_filePage(&race), m_files(m_filePage, race), m_commands(*this, race),
          m_conversion(*this, m_commands, race)
    {
    }

    CResultsFiles &ResultsFiles() override { return m_files; }
    CResultsFileCommands &Commands() { return m_commands; }
    CResultsConversionPage &Conversion() { return m_conversion; }

private:
    FakeResultsPage m_filePage;
    CResultsFiles m_files;
    CResultsFileCommands m_commands;
    CResultsFileConversion m_conversion;
};
