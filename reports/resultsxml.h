#pragma once

#include "engine/racedata.h"

#include <string>

class ResultsXmlSource;

// The results XML file: the official results of the session with every counted lap of every
// racer, the file the results upload sends to the event-management server.

// The document. The caller holds the race-data mutex. officialList selects the official
// results as the racers (every caller of the program passes true), else the standings; qualify
// is the session mode written into the file.
std::string BuildResultsXml(const CRaceData &race, bool officialList, bool qualify);

// Writes the results XML file. With a path it is written there without a question (a file of
// that name in another letter case is the one replaced); with an empty one the operator
// chooses the file in a save chooser that starts in the folder of the last XML export
// ("SaveXMLPath") when it still exists, else in "XMLEXPORT" of the data root, offering
// "Session <results title>" (" - Sorted" when sorted by misc), and the chosen folder becomes
// "SaveXMLPath". The "UploadXML" folder of the data root is made first when missing. The race
// data are read under the race-data mutex. A failure shows "ExportXML - " and the cause. True
// when the file was written.
bool ExportXmlFile(bool officialList, const std::string &path, bool qualify,
                   const std::string &resultsTitle, CRaceData &race);

// Writes the document of the race data copied into the file at the path, replacing the file
// there (the source's laps taken first): 0, or the errno value of the failure (nothing is
// shown). Needs no mutex.
int WriteResultsXmlFile(const std::string &path, ResultsXmlSource &source);
