#pragma once

#include <string>
#include <vector>

// The listing of the chosen back-office event that the Assign page shows in its database mode:
// one row per class, in ascending moto number (the back-office database supplies it).
class CEventClassSource
{
public:
    virtual ~CEventClassSource() = default;
    // The first row with first = true, the next ones with false; false when there is none.
    virtual bool GetNextEventClass(std::string &classDesc, std::string &classIdText,
                                   int &motoNumber, bool first) = 0;
};

// One entry per moto: "%i,%s", the moto number and the descriptions of its classes joined by
// commas ("3,Junior,Senior"), in the order of the rows.
std::vector<std::string> BuildMotoEntries(CEventClassSource &source);
