#pragma once

#include "tests/support/tempdir.h"

#include <string>
#include <vector>

// Real Jet files that this project did not write, copied into a fresh folder (the originals are
// read-only inputs), and the mdbtools programs that tell what they hold.
//
// One Jet 4 file comes from a Debian package that scripts/install-deps unpacks into the build
// tree, so every clone has it. The shared test data beside the checkout, where it exists, adds a
// Jet 4 file of odd dates and a Jet 3 trading database; tests that need those two skip without
// them and say which folder they looked in.
class JetSamples
{
public:
    JetSamples();

    // The Debian sample: one table "Monitor_Authenticate" of one row.
    bool DebianPresent() const { return m_debianPresent; }
    std::string Debian() const { return m_dir.File("Monitor.mdb"); }
    // Where the Debian sample was looked for, for the message when it is missing.
    static std::string DebianSource();

    bool SharedPresent() const { return m_sharedPresent; }
    // The copy of the shared Jet 4 file (one table of dates) and of the Jet 3 file.
    std::string Jet4() const { return m_dir.File("DateTestDatabase.mdb"); }
    std::string Jet3() const { return m_dir.File("nwind.mdb"); }
    static std::string SharedFolder();

    // Every sample there is, the Debian one first.
    std::vector<std::string> All() const;
    const TempDir &Dir() const { return m_dir; }

private:
    TempDir m_dir;
    bool m_debianPresent = false;
    bool m_sharedPresent = false;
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
