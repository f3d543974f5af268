#pragma once

#include "engine/racedata.h"

// Room for the copy of the log that a printout takes once the operator has chosen it, made on a
// thread of its own from the moment the printout is asked for, while its options and the printer
// are chosen. The copy is taken on the window's thread under the race-data mutex, and the first
// use of memory the process has not had costs more than the copy itself (up to 200 ms for the
// 60 MB of a million crossings on a virtual machine, against a few milliseconds into room in
// use). One room at a time, asked for on one thread (the window's), for the next copy of the log
// (CRaceData::CopyLog).
class LogCopyRoomAhead
{
public:
    // Starts making room for the log as it stands, with some to spare for the crossings that come
    // while the operator chooses; a short log needs none.
    explicit LogCopyRoomAhead(const CRaceData &race);
    // The room no copy took is given back, without waiting for it to be made.
    ~LogCopyRoomAhead();
    LogCopyRoomAhead(const LogCopyRoomAhead &) = delete;
    LogCopyRoomAhead &operator=(const LogCopyRoomAhead &) = delete;
};

// The room made ahead for the next copy of the log, waited for if it is still being made (so
// never to be called while the race-data mutex is held); empty when none was asked for.
CRaceData::LogCopy TakeLogCopyRoom();
