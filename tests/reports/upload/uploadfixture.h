#pragma once

#include "engine/options.h"
#include "engine/racedata.h"
#include "platform/files.h"

#include <mutex>
#include <string>

// A data root of the test's own holding an "UploadXML" folder, for the life of the object, with
// the session emptied and "AddRacesPath" cleared before and after.
class ScopedDataRoot
{
public:
    explicit ScopedDataRoot(const std::string &path) : m_saved(g_WorkingDir)
    {
        g_WorkingDir = path;
        MakeFolder(path);
        MakeFolder(UploadFile(""));
        Reset();
    }
    ~ScopedDataRoot()
    {
        Reset();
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
    static void Reset()
    {
        g_AddRacesPath.clear();
        CRaceData &race = TheRaceData();
        race.Reset();
        std::lock_guard lock(race.Mutex());
        race.m_assignments.clear();
        race.m_savedAssignments.clear();
        race.m_strClass.clear();
    }

    std::string m_saved;
};

// A results file of one racer with one counted lap in the class given, as the program writes
// them.
inline std::string ResultsText(const std::string &className)
{
    return "DECODER_TYPE,ZARN\r\n"
           "Class," + className + ",RACE\r\n"
           "Date,06/01/24\r\n"
           "Time,02:35PM\r\n"
           "Elapsed,125.000000\r\n"
           "StartTime,5.000000\r\n"
           "StartTimeDec,0.000000\r\n"
           "FinishTime,65.000000\r\n"
           "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n"
           "1,12,102,Smith,Ann,0,---,0\r\n"
           "Official Results\r\n"
           "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n"
           "1,12,102,Smith,Ann,0,---,0\r\n"
           "Crossing Records\r\n"
           "Tx ID,Time,Hits,Power,Caution(1=True),MinTime(1=Greater than Min),MinPower(1=Greater "
           "than Min),Restart(1=True),Manual(1=True),PreStart(1=TRUE),CautionScore(1=TRUE),"
           "Delete(1=TRUE),Batt(1=TRUE),ForceCount(1=TRUE),Loop,Lap,Misc\r\n"
           "102,655360,20,100,0,1,1,0,0,0,0,0,0,0,0,-,---\r\n"
           "102,3276800,20,100,0,1,1,0,0,0,0,0,0,0,0,1,---\r\n"
           "\r\n"
           "Car,ID,Notes\r\n"
           "12,102,---\r\n";
}
