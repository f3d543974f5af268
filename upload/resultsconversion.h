#pragma once

#include <string>
#include <vector>

class CRaceData;
class CResultsCommandPage;
class CResultsFileCommands;

// What the conversion needs of the page that holds the session: the Timing page in the
// program, the shell's session without a window.
class CResultsConversionPage
{
public:
    virtual ~CResultsConversionPage() = default;

    // Reads the results file into the race data in place of the session, as opening it does;
    // false when it could not be read (the reader has told the operator why).
    virtual bool ReadResultsForUpload(const std::string &path) = 0;
    // The results XML file of the session just read, at the path (replaced without a
    // question); false when it could not be written (the writer has told the operator).
    virtual bool ExportXmlFile(const std::string &path) = 0;
    // After the conversion: the session closed, as the File Close command does.
    virtual void CloseResults() = 0;
};

// The page's own results file commands doing the conversion's reads and the close; the XML file
// is written from the race data with the official results as the racers.
class CResultsFileConversion : public CResultsConversionPage
{
public:
    CResultsFileConversion(CResultsCommandPage &page, CResultsFileCommands &commands,
                           CRaceData &race);

    bool ReadResultsForUpload(const std::string &path) override;
    bool ExportXmlFile(const std::string &path) override;
    void CloseResults() override;

private:
    CResultsCommandPage &m_page;
    CResultsFileCommands &m_commands;
    CRaceData &m_race;
};

struct ResultsConversion
{
    // The results files found, and the XML files written for them (names in "UploadXML").
    int found = 0;
    std::vector<std::string> written;
};

// The question asked before a results folder is converted.
inline constexpr const char *kConvertQuestion =
    "Warning! Open results will be erased. Please exit Upload page if you want to save what you "
    "were doing.";

// Converts every results file ("*.csv", any letter case) of the folder, in name order, into a
// results XML file of "UploadXML" named by its name without ".csv" followed by ".xml"; the
// folder becomes "AddRacesPath". A file that cannot be read is told of once, by name, and gets
// no XML file: the session read before it is never published under its name. When a file was
// found the session is closed at the end. "UploadXML" is made when it is missing.
ResultsConversion ConvertResultsFolder(const std::string &folder, CResultsConversionPage &page);

// The same for the files given (paths), as the shell converts them; "AddRacesPath" is left.
ResultsConversion ConvertResultsFiles(const std::vector<std::string> &paths,
                                      CResultsConversionPage &page);
