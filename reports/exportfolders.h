#pragma once

#include <optional>
#include <string>

// The families of export files. Each remembers the folder of its last file in a setting and
// has a folder of its own under the data root where its chooser starts otherwise.
enum class ExportFamily
{
    Html, // "SaveHTMLPath", "HTML", *.htm
    Csv,  // "SaveCSVPath", "CSVEXPORT", *.csv
    Xml,  // "SaveXMLPath", "XMLEXPORT", *.xml
};

// Where the family's save chooser starts: the remembered folder when it names something that
// exists, else the family's folder of the data root, made when missing (a failure to make it
// is left to the chooser).
std::string ExportStartFolder(ExportFamily family);

// Runs the family's save chooser offering the name in the start folder; an existing file is
// replaced without a question. The chosen file's folder is remembered (in the option value and
// the settings store). Nothing when the chooser is cancelled.
std::optional<std::string> ChooseExportFile(ExportFamily family, const std::string &offeredName);
