#include "core/scoringoptions.h"

#include "core/sessionview.h"
#include "engine/racedata.h"
#include "options/optiontable.h"
#include "outputs/sessionoutputs.h"

namespace {

// What follows the rescore: after a filter the qualifying order and the place grid's rows
// (after the minimum power also the all-crossings pane, whose hide filters it feeds); after a
// rule of counting the running order to the viewers (and after most the view's crossings).
// The RMonitor clients take every racer's places in any case.
enum class Refresh { Filters, FiltersAndHidden, Backup, Counting, CountingAndViews };

struct ScoringOption
{
    const OptionHandle &option;
    Refresh refresh;
};

const ScoringOption *ScoringOptionOf(const OptionHandle &option)
{
    static const ScoringOption options[] = {
        {Option::MinTime, Refresh::Filters},
        {Option::MinHits, Refresh::Filters},
        {Option::MinPower, Refresh::FiltersAndHidden},
        {Option::BackupInterval, Refresh::Backup},
        {Option::CountCaution, Refresh::Counting},
        {Option::CountRestart, Refresh::CountingAndViews},
        {Option::CountFirstCross, Refresh::CountingAndViews},
        {Option::CountFirstCrossOnGreen, Refresh::CountingAndViews},
    };
    for (const ScoringOption &scoring : options)
        if (&scoring.option == &option)
            return &scoring;
    return nullptr;
}

} // namespace

bool FollowScoringOption(const OptionHandle &option, CRaceData &race, SessionOutputs &outputs, SessionView &view)
{
    const ScoringOption *scoring = ScoringOptionOf(option);
    if (!scoring)
        return false;
    const Refresh refresh = scoring->refresh;
    const bool filters = refresh == Refresh::Filters || refresh == Refresh::FiltersAndHidden;
    race.Rescore(false);
    if (filters)
        race.RebuildQualifyingOrder();
    if (refresh == Refresh::Counting || refresh == Refresh::CountingAndViews)
        outputs.Viewers().SendRunningOrder(true, 0);
    CRMonitorFeed &rmonitor = outputs.RMonitorFeed();
    rmonitor.SendRMonitorQualInfoAll(0);
    rmonitor.SendRMonitorRaceInfoAll(0);
    if (filters)
        view.ResizePlaceGridRows();
    if (refresh == Refresh::FiltersAndHidden)
        view.RefillCrossings();
    return refresh == Refresh::CountingAndViews;
}
