#pragma once

#include "engine/racedata.h"
#include "reports/racedataxml.h"

#include <string>

// The document of the version as the program built it before it kept the texts of the listed
// crossings, for the tests that hold the documents built now against it.
std::string ReferenceRaceDataXml(RaceDataVersion version, CRaceData &race);
