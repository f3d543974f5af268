/*
 * Writes a session's CSV exports to disk. What a file needs is taken from the race data under its
 * mutex and the writing follows after release, so a slow disk does not hold up others waiting for
 * the race. The standings and final results are written as text, the lap times as finished bytes,
 * and the full session joins both kinds under one count and one result.
 */
#include "reports/csvexports.h"

#include "platform/cformat.h"
#include "platform/files.h"
#include "reports/csvfiles.h"
#include "reports/exportfile.h"
#include "reports/exportnames.h"
#include "reports/filesmadeahead.h"
#include "reports/htmlexports.h"
#include "reports/sessiontexts.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool WriteCsvText(const std::string &path, const std::string &text)
{
    return WriteTextModeExportFile(path, text);
}

template<typename Build>
bool WriteBuilt(const std::string &path, CRaceData &race, Build build)
{
    // Declared outside the locked block so that the text outlives the lock and can be written
    // without it.
    std::string text;
    {
        std::lock_guard lock(race.Mutex());
        text = build(race);
    }
    return WriteCsvText(path, text);
}

} // namespace

bool WriteCsvPlace(const std::string &path, CRaceData &race)
{
    return WriteBuilt(path, race, BuildCsvPlaceFile);
}

bool WriteCsvFinalResults(const std::string &path, CRaceData &race)
{
    return WriteBuilt(path, race, BuildCsvFinalResultsFile);
}

bool WriteCsvCrossingsSingle(const std::string &path, std::int32_t txId, CRaceData &race)
{
    const auto text = BuildForRacer(race, txId, [&race](const RacerRecord &racer) {
        return BuildCsvLapTimesFile(race, racer, CsvLapTimesKind::SingleRacer);
    });
    // Without a text the && stops before a file is touched, and the result is false.
    return text && WriteTextModeExportBytes(path, *text);
}

bool WriteCsvSessionLapTimes(const std::string &path, CRaceData &race, int *filesWritten)
{
    const std::string baseName = BaseNameOf(path);
    const std::string folder = PathFolder(path);
    std::vector<std::string> names;
    std::optional<CsvLapTimesFiles> files;
    {
        std::lock_guard lock(race.Mutex());
        // Names are taken in the order of the official list, so the better placed of two racers
        // with car 7 gets "race-7.csv" and the other, with transponder 1234, "race-7-1234.csv".
        ExportFileNames taken;
        std::vector<const RacerRecord *> racers;
        for (const RacerRecord &racer : race.m_officialList) {
            if (racer.m_validCrossings < 1)
                continue;
            // Named by the car number the session shows, as the lap-times pages are.
            const std::string &carNo = NamedRacer(race, racer).m_carNo;
            if (!carNo.empty()) {
                const std::string car = FileNamePart(carNo);
                names.push_back(taken.Take(FormatC("%s-%s.csv", baseName.c_str(), car.c_str()),
                                           FormatC("%s-%s-%i.csv", baseName.c_str(), car.c_str(), racer.m_txId)));
            } else {
                names.push_back(taken.Take(FormatC("%s-ID-%i.csv", baseName.c_str(), racer.m_txId)));
            }
            // Names and racers grow together, past the same skipped racers, so that index i means
            // the same racer in both when the files are written.
            racers.push_back(&racer);
        }
        // Made before the lock ends, because the racer pointers lead into the race data; the later
        // Build calls work from what is taken here.
        files.emplace(race, racers, CsvLapTimesKind::FullSession);
    }
    return WriteFilesMadeAhead(
        names.size(), files->LapCount(), [&files](std::size_t i, std::string &bytes) { files->Build(i, bytes); },
        [&](std::size_t i, const std::string &bytes) {
            if (!WriteTextModeExportBytes(JoinPath(folder, names[i]), bytes))
                return false;
            // Added to rather than set, so the count goes on from the caller's value: final
            // results and three racers make 4.
            if (filesWritten)
                ++*filesWritten;
            return true;
        });
}

bool WriteCsvFullSession(const std::string &path, CRaceData &race, int *filesWritten)
{
    // Counting locally lets the caller pass no pointer, and a failed export still reports the
    // files written before it stopped.
    int written = 0;
    bool ok = WriteCsvFinalResults(path, race);
    if (ok) {
        ++written;
        ok = WriteCsvSessionLapTimes(path, race, &written);
    }
    if (filesWritten)
        *filesWritten = written;
    return ok;
}
