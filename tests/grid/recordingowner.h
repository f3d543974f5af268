#pragma once

#include "grid/gridnotify.h"

#include <functional>
#include <string>
#include <vector>

// An owner that records every notification of its grid as "CODE(row,col)" and answers from
// a function the test may set.
class RecordingOwner : public CGridOwner
{
public:
    LRESULT OnGridNotify(int controlId, GridNotifyHeader *header) override;
    void OnGridCommand(int controlId, CGridCtrl *grid) override;

    // Records without the cache hints and display requests, which come with every paint.
    std::vector<std::string> Events() const;
    void Clear() { m_events.clear(); }

    std::function<LRESULT(int code, int row, int col)> answer;
    std::function<void(GridDispInfo *)> fill;
    std::vector<CellRange> cacheHints;
    int commands = 0;

private:
    std::vector<std::string> m_events;
};
