#pragma once

#include <string>

// A results file of one racer (car 12, transponder 102, Ann Smith) with one counted lap in the
// class given, as the program writes them; officialListed: whether the official results list
// him too.
inline std::string ResultsText(const std::string &className, bool officialListed = true)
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
           "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\n" +
           std::string(officialListed ? "1,12,102,Smith,Ann,0,---,0\r\n" : "") +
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

// A results file of a long race: 200 cars without names, a crossing every 100 ms.
inline std::string LongRaceText(int crossings)
{
    std::string text = "DECODER_TYPE,ZARN\r\nClass,Long,RACE\r\nDate,06/01/24\r\nTime,02:35PM\r\n"
                       "Elapsed,0.000000\r\nStartTime,0.000000\r\nStartTimeDec,0.000000\r\n"
                       "FinishTime,0.000000\r\n"
                       "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\nOfficial Results\r\n"
                       "Place,Car No.,Tx ID,Last Name,First Name,Adj,Misc\r\nCrossing Records\r\n"
                       "Tx ID,Time,Hits,Power,Caution(1=True),MinTime(1=Greater than Min),MinPower(1="
                       "Greater than Min),Restart(1=True),Manual(1=True),PreStart(1=TRUE),CautionScore"
                       "(1=TRUE),Delete(1=TRUE),Batt(1=TRUE),ForceCount(1=TRUE),Loop,Lap,Misc\r\n";
    for (int i = 0; i < crossings; ++i)
        text += std::to_string(100 + i % 200) + "," + std::to_string(6553600 + 6554LL * i) +
                ",100,120,0,1,1,0,0,0,0,0,0,0,1,0,\r\n";
    return text + "\r\nCar,ID,Notes\r\n";
}
