#pragma once

#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/files.h"
#include "tests/support/resultsfiletext.h"

#include <mutex>
#include <string>

// A data root of the test's own holding an "UploadXML" folder, for the life of the object, with
// "AddRacesPath" cleared before and after.
class ScopedDataRoot
{
public:
    explicit ScopedDataRoot(const std::string &path) : m_saved(g_WorkingDir)
    {
        g_WorkingDir = path;
        g_AddRacesPath.clear();
        MakeFolder(path);
        MakeFolder(UploadFile(""));
    }
    ~ScopedDataRoot()
    {
        g_AddRacesPath.clear();
        g_WorkingDir = m_saved;
    }
    ScopedDataRoot(const ScopedDataRoot &) = delete;
    ScopedDataRoot &operator=(const ScopedDataRoot &) = delete;

    // A file of the data root's "UploadXML" folder.
    static std::string UploadFile(const std::string &name)
    {
        return JoinPath(g_WorkingDir + "/UploadXML", name);
    }

private:
    std::string m_saved;
};
