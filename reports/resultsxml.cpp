#include "reports/resultsxml.h"

#include "engine/options.h"
#include "platform/files.h"
#include "platform/piecewriter.h"
#include "reports/exportfile.h"
#include "reports/exportfolders.h"
#include "reports/resultsxmlsource.h"

#include <mutex>
#include <optional>

namespace {

// "Session <results title>", "Session XXXX" without one; " - Sorted" when sorted by misc.
std::string OfferedXmlName(const std::string &resultsTitle, bool sortedByMisc)
{
    std::string name = "Session " + (resultsTitle.empty() ? std::string("XXXX") : resultsTitle);
    if (sortedByMisc)
        name += " - Sorted";
    return name;
}

} // namespace

std::string BuildResultsXml(const CRaceData &race, bool officialList, bool qualify)
{
    ResultsXmlSource source(race, officialList, qualify, SavedCrossings::Of(race.m_crossings));
    source.TakeLaps();
    std::string text;
    text.reserve(source.SizeHint());
    for (std::size_t piece = 0; piece < source.PieceCount(); ++piece)
        source.AppendPiece(piece, text);
    return text;
}

int WriteResultsXmlFile(const std::string &path, ResultsXmlSource &source)
{
    source.TakeLaps();
    // The document of a long race is never held whole: its pieces (a racer's laps each) are
    // made on a few threads at once and go into the file in their order on a thread of its own.
    constexpr std::size_t kPieceMakers = 3;
    FileReplacement file(path);
    // A saved race's copy for the upload is over a hundred megabytes at its end: the one it
    // replaces goes after, on a thread of its own.
    file.RemoveOldFileLater();
    {
        PieceWriter writer(file);
        const std::size_t pieces = source.PieceCount();
        MakePieces(writer, 0, pieces, kPieceMakers,
                   [&source](std::size_t at, std::string &piece) { source.AppendPiece(at, piece); });
        source.ReleaseLaps();
        writer.Finish();
    }
    return file.Commit();
}

bool ExportXmlFile(bool officialList, const std::string &path, bool qualify,
                   const std::string &resultsTitle, CRaceData &race)
{
    MakeFolder(FindFileNoCase(g_WorkingDir, "UploadXML"));
    // A file of that name in another letter case is the one replaced.
    std::string target = path.empty() ? path : ResolvePathNoCase(path);
    if (target.empty()) {
        const auto chosen =
            ChooseExportFile(ExportFamily::Xml, OfferedXmlName(resultsTitle, race.m_bSortByMisc));
        if (!chosen)
            return false;
        target = *chosen;
    }
    std::optional<ResultsXmlSource> source;
    {
        std::lock_guard lock(race.Mutex());
        source.emplace(race, officialList, qualify, SavedCrossings::Of(race.m_crossings));
    }
    const int error = WriteResultsXmlFile(target, *source);
    if (error != 0)
        ShowExportError(error, "ExportXML - ");
    return error == 0;
}
