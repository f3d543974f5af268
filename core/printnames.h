#pragma once

#include <cstdint>
#include <string>

struct RaceDateTime;
struct RacerRecord;

// The titles and print job names of the Timing page's printouts. A session without a class
// name is printed as "xxxx".

// The date and time text of the header's right-hand side ("%c"); empty without a valid date.
std::string PrintDateText(const RaceDateTime &date);

// PLACE: "Session - <class> - Qual" in qualifying, "Session - <class> - Place" otherwise.
std::string PlacePrintDocName(const std::string &className, bool qualify);
// PLACE in the grid's own form: "Place - <class> (Elapsed Time: <total>, Elapsed Green: <green>)",
// "Qualify - ..." in qualifying.
std::string PlacePrintTitle(const std::string &className, bool qualify, double elapsedSeconds,
                            double greenSeconds);
// ALL on the All tab: "Session <class> - ", to which the form's name is added.
std::string AllPrintName(const std::string &className);
// ALL on the All tab in the grid's own form: "ALL - Session <class>".
std::string AllPrintTitle(const std::string &className);
// ALL on the Single tab: "Session <class> - Single - Racer <car>" (or "ID <tx>" without a car
// number), then " - <first> <last>" when he has a name.
std::string SinglePrintName(const std::string &className, const RacerRecord &racer);
// ALL on the Results tab: "Session <class> - Results", " Q" added in qualifying.
std::string ResultsPrintName(const std::string &className, bool qualify);
// The results printout's job name: the name above, " - Sorted" added when grouped by misc.
std::string ResultsPrintDocName(const std::string &className, bool qualify, bool sorted);
