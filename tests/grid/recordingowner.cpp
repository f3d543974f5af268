/*
 * Turns what a grid sends its owner into values a test can compare. By its code, a notification
 * has its range stored, is handed to fill, or becomes a text such as SELCHANGED(2,1) before answer
 * supplies the result. Commands join the same list of texts, so their place among the
 * notifications can be checked.
 */
#include "tests/grid/recordingowner.h"

static std::string CodeName(int code)
{
    switch (code) {
    case NM_CLICK:
        return "NM_CLICK";
    case NM_DBLCLK:
        return "NM_DBLCLK";
    case NM_RCLICK:
        return "NM_RCLICK";
    case GN_SELCHANGING:
        return "SELCHANGING";
    case GN_SELCHANGED:
        return "SELCHANGED";
    case GN_DELETEKEY:
        return "DELETEKEY";
    case GN_BEGINEDIT:
        return "BEGINEDIT";
    case GN_ENDEDIT:
        return "ENDEDIT";
    case GN_BEGINDRAG:
        return "BEGINDRAG";
    case GN_NEWROW:
        return "NEWROW";
    case GN_COMBO_SELCHANGE:
        return "COMBO_SELCHANGE";
    default:
        return std::to_string(code);
    }
}

LRESULT RecordingOwner::OnGridNotify(int, GridNotifyHeader *header)
{
    if (header->code == GN_CACHEHINT) {
        cacheHints.push_back(NotifyRecord<GridCacheHint>(header)->range);
        return 0;
    }
    if (header->code == GN_GETDISPINFO) {
        if (fill)
            fill(NotifyRecord<GridDispInfo>(header));
        return 0;
    }
    int row = -1, col = -1;
    // The code tells which record the header belongs to; a combo change carries its cell inside
    // item, the others directly.
    if (header->code == GN_COMBO_SELCHANGE) {
        row = NotifyRecord<GridDispInfo>(header)->item.row;
        col = NotifyRecord<GridDispInfo>(header)->item.col;
    } else {
        row = NotifyRecord<GridNotify>(header)->row;
        col = NotifyRecord<GridNotify>(header)->col;
    }
    // Recorded before answer runs, so a refused notification is listed too.
    m_events.push_back(CodeName(header->code) + "(" + std::to_string(row) + "," + std::to_string(col) + ")");
    return answer ? answer(header->code, row, col) : 0;
}

void RecordingOwner::OnGridCommand(int, CGridCtrl *)
{
    commands++;
    m_events.push_back("COMMAND");
}

std::vector<std::string> RecordingOwner::Events() const
{
    return m_events;
}
