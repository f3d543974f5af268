/*
 * Builds the printout texts by joining fixed words to the class name, which passes through
 * ClassOrXxxx in each name and title. ResultsPrintDocName extends the text of ResultsPrintName, so
 * a change to that one reaches both. No state is kept between calls; the date text also depends on
 * the system's time zone.
 */
#include "core/printnames.h"

#include "engine/racedata.h"
#include "engine/texthelpers.h"
#include "platform/cformat.h"

#include <ctime>

namespace {

std::string ClassOrXxxx(const std::string &className)
{
    return className.empty() ? std::string("xxxx") : className;
}

} // namespace

std::string PrintDateText(const RaceDateTime &date)
{
    if (!date.m_valid)
        return {};
    struct tm local {};
    // localtime_r fills the caller's own struct, so calls on several threads do not overwrite each
    // other's result as they could with localtime.
    localtime_r(&date.m_time, &local);
    return FormatTimeC("%c", local);
}

std::string PlacePrintDocName(const std::string &className, bool qualify)
{
    return "Session - " + ClassOrXxxx(className) + (qualify ? " - Qual" : " - Place");
}

std::string PlacePrintTitle(const std::string &className, bool qualify, double elapsedSeconds,
                            double greenSeconds)
{
    // The strings behind c_str() are temporaries that live until this whole expression ends;
    // pointers to them kept in variables beforehand would dangle.
    return FormatC("%s - %s (Elapsed Time: %s, Elapsed Green: %s)", qualify ? "Qualify" : "Place",
                   ClassOrXxxx(className).c_str(), FormatElapsedHms(elapsedSeconds, 0).c_str(),
                   FormatElapsedHms(greenSeconds, 0).c_str());
}

std::string AllPrintName(const std::string &className)
{
    return "Session " + ClassOrXxxx(className) + " - ";
}

std::string AllPrintTitle(const std::string &className)
{
    return "ALL - Session " + ClassOrXxxx(className);
}

std::string SinglePrintName(const std::string &className, const RacerRecord &racer)
{
    std::string name = "Session " + ClassOrXxxx(className) + " - Single - ";
    name += racer.m_carNo.empty() ? FormatC("ID %i", racer.m_txId) : "Racer " + racer.m_carNo;
    if (!racer.m_firstName.empty() || !racer.m_lastName.empty())
        name += " - " + racer.m_firstName + " " + racer.m_lastName;
    return name;
}

std::string ResultsPrintName(const std::string &className, bool qualify)
{
    return "Session " + ClassOrXxxx(className) + (qualify ? " - Results Q" : " - Results");
}

std::string ResultsPrintDocName(const std::string &className, bool qualify, bool sorted)
{
    return ResultsPrintName(className, qualify) + (sorted ? " - Sorted" : "");
}
