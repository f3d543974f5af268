#pragma once

#include "tests/support/tempdir.h"

#include <string>
#include <vector>

// The public sample Jet files of the shared test data, copied into a fresh folder (the
// originals are read-only inputs), and the mdbtools programs that tell what they hold.
class JetSamples
{
public:
    JetSamples();

    bool Present() const { return m_present; }
    // The copy of the Jet 4 file (one table of dates) and of the Jet 3 file (a trading database).
    std::string Jet4() const { return m_dir.File("DateTestDatabase.mdb"); }
    std::string Jet3() const { return m_dir.File("nwind.mdb"); }
    const TempDir &Dir() const { return m_dir; }

private:
    TempDir m_dir;
    bool m_present = false;
};

// What a program prints on its standard output; empty when it cannot be run.
std::string RunProgram(const std::vector<std::string> &argv);

// The records of CSV text as mdb-export writes it: fields separated by commas, quoted fields
// with doubled quotes inside and line breaks allowed.
struct CsvField
{
    std::string text;
    bool quoted = false;
};
std::vector<std::vector<CsvField>> ParseCsv(const std::string &text);
