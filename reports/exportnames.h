#pragma once

#include "platform/files.h"

#include <set>
#include <string>

// Names of the files the exports write and offer.

// The results name offered by the Timing page up to its first '.', the whole name when it has
// none: the stem of the names the export choosers offer.
std::string ResultsStem(const std::string &resultsName);

// The chosen file's name up to its first '.' (empty when it has none): the start of the names
// of a session set's lap-times files, which live beside it.
std::string BaseNameOf(const std::string &path);

// The names given to the files of one export so far, compared without regard to letter case as
// the system finds its files: a second racer whose name would be taken gets a name of his own.
class ExportFileNames
{
public:
    // The name when it is still free, else the alternative, else the alternative with " (2)",
    // " (3)" ... before its extension; the name returned is then taken.
    std::string Take(const std::string &name, const std::string &alternative = {});

private:
    std::set<std::string> m_taken; // lower case
};
