// What the Timing page keeps in the settings store: its check-box options and the grids' font.
// The place grid keeps its own column widths; the splitter's place is written when the page
// goes.

#include "ui/timing/dlgtiming.h"

#include "engine/options.h"
#include "engine/settingsstore.h"
#include "grid/gridctrl.h"
#include "grid/griddefaultcell.h"
#include "options/optiontable.h"
#include "ui/timing/clockband.h"
#include "ui/timing/dlgallcrossings.h"
#include "ui/timing/dlgresultsgrid.h"
#include "ui/timing/dlgsinglecrossings.h"
#include "ui/timing/placegrid.h"

#include <QCheckBox>
#include <QFontDialog>

#include <cstring>

namespace {

constexpr const char *kFontKey = "Font";

// The fallback stands in for a value the store does not hold; it is zero unless the caller says
// otherwise.
std::uint32_t ReadFontValue(const char *name, std::uint32_t fallback = 0)
{
    return ReadSettingDword(kSettingsRoot, kFontKey, name, fallback);
}

GridLogFont ReadStoredFont()
{
    GridLogFont font;
    // The store holds unsigned 32-bit values, so signed fields are cast back: a height of -13 is
    // kept as 4294967283 and comes out as -13 again.
    font.height = static_cast<std::int32_t>(ReadFontValue("Height"));
    font.width = static_cast<std::int32_t>(ReadFontValue("Width"));
    font.escapement = static_cast<std::int32_t>(ReadFontValue("Escapement"));
    font.orientation = static_cast<std::int32_t>(ReadFontValue("Orientation"));
    font.italic = static_cast<std::uint8_t>(ReadFontValue("Italic"));
    font.underline = static_cast<std::uint8_t>(ReadFontValue("Underline"));
    font.strikeOut = static_cast<std::uint8_t>(ReadFontValue("StrikeOut"));
    font.charSet = static_cast<std::uint8_t>(ReadFontValue("CharSet"));
    font.outPrecision = static_cast<std::uint8_t>(ReadFontValue("OutPrecision"));
    font.clipPrecision = static_cast<std::uint8_t>(ReadFontValue("ClipPrecision"));
    font.quality = static_cast<std::uint8_t>(ReadFontValue("Quality"));
    font.pitchAndFamily = static_cast<std::uint8_t>(ReadFontValue("PitchAndFamily"));
    // Unlike the other numbers, a missing weight reads as 400, the normal weight, and not as zero.
    font.weight = static_cast<std::int32_t>(ReadFontValue("Weight", 400));
    const std::string face = ReadSettingString(kSettingsRoot, kFontKey, "FaceName", "");
    // A face name longer than the array is cut, and its last byte is not written here, leaving
    // room for the terminator.
    std::strncpy(font.faceName, face.c_str(), sizeof font.faceName - 1);
    return font;
}

void WriteFont(const GridLogFont &font)
{
    // The wide signed parameter takes both the signed and the byte fields; the cast then wraps
    // negative values in the way ReadStoredFont reverses. The names must match those read there,
    // or a setting would silently fall back.
    auto write = [](const char *name, std::int64_t value) {
        WriteSettingDword(kSettingsRoot, kFontKey, name, static_cast<std::uint32_t>(value));
    };
    write("Height", font.height);
    write("Width", font.width);
    write("Escapement", font.escapement);
    write("Orientation", font.orientation);
    write("Italic", font.italic);
    write("Underline", font.underline);
    write("StrikeOut", font.strikeOut);
    write("CharSet", font.charSet);
    write("OutPrecision", font.outPrecision);
    write("ClipPrecision", font.clipPrecision);
    write("Quality", font.quality);
    write("PitchAndFamily", font.pitchAndFamily);
    write("Weight", font.weight);
    WriteSettingString(kSettingsRoot, kFontKey, "FaceName", font.faceName);
}

} // namespace

void CDlgTiming::ReadCheckBoxOptions()
{
    // Each row ties an option to its check box, so another option of this kind needs only another
    // row.
    const struct {
        const NumberOption &option;
        QCheckBox *box;
    } checks[] = {
        {Option::LapCountdown, m_clocks->LapCountdown()},
        {Option::HideFiltered, m_clocks->HideFiltered()},
        {Option::HideDeleted, m_clocks->HideDeleted()},
    };
    for (const auto &check : checks) {
        // Loading comes first, so that InEffect answers with the stored value. Any value but zero
        // ticks the box.
        check.option.Load();
        check.box->setChecked(check.option.InEffect() != 0);
    }
}

void CDlgTiming::LoadGridFont()
{
    // The grids' own font is copied before a stored one can replace it; ResetGridFont returns to
    // this copy. This must therefore run before any other font is applied.
    m_defaultGridFont = *m_places->Grid()->GetDefaultCell(false, false)->GetFont();
    const GridLogFont stored = ReadStoredFont();
    // An empty face name marks that no font was chosen, whatever the other fields hold, and the
    // grids stay as they are.
    if (stored.faceName[0] == '\0')
        return;
    ApplyGridFont(stored);
    SetUpGridsAfterFontChange();
}

void CDlgTiming::ResetGridFont()
{
    ApplyGridFont(m_defaultGridFont);
    // All zero with no face name: the next start keeps the grids' own font.
    WriteFont(GridLogFont());
    SetUpGridsAfterFontChange();
}

void CDlgTiming::ChooseGridFont()
{
    bool chosen = false;
    const QFont current = *m_places->Grid()->GetDefaultCell(false, false)->GetFontObject();
    const QFont font = QFontDialog::getFont(&chosen, current, this);
    // Cancelling leaves before anything is stored or applied.
    if (!chosen)
        return;
    // The choice goes through the stored form even for immediate use, so that the grids now show
    // what the next start will rebuild from the settings.
    const GridLogFont logFont = QFontToLogFont(font);
    WriteFont(logFont);
    ApplyGridFont(logFont);
    SetUpGridsAfterFontChange();
    // The columns are sized last, once the grids are set up again: widths that suited the old font
    // could cut texts in the new one.
    m_places->Grid()->AutoSizeColumns();
    for (CGridCtrl *grid : {m_pAllPane->Grid(), m_pSinglePane->Grid(), m_pResultsPane->Grid()})
        grid->AutoSizeColumns();
}

void CDlgTiming::ApplyGridFont(const GridLogFont &font)
{
    // One conversion serves all four grids, which keeps them in the same font. Setting it does not
    // fit rows or columns; callers follow with SetUpGridsAfterFontChange.
    const QFont chosen = LogFontToQFont(font);
    for (CGridCtrl *grid :
         {m_places->Grid(), m_pAllPane->Grid(), m_pSinglePane->Grid(), m_pResultsPane->Grid()})
        grid->setFont(chosen);
}

void CDlgTiming::SetUpGridsAfterFontChange()
{
    // Setup comes before the contents: TimingPlaceGrid::Setup measures the rows again, picks
    // images that fit their height and drops the selection. The rows and crossings are then
    // brought back into the grids.
    SetupPlaceGrid();
    m_pAllPane->SetupGrid(true);
    m_pSinglePane->SetupGrid();
    m_pResultsPane->SetupGrid();
    ResizePlaceGridRows();
    m_pAllPane->Refill();
    m_pSinglePane->FollowLatest();
}
