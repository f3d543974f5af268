#pragma once

#include <cstdint>
#include <string>

class CRaceData;

// What the Assign dialog of the Timing page and the results pane shows and changes of one
// racer of the session: his car number, names and misc text. Only the racer lists of the race
// data store change (standings, qualifying order, official results); the assignment list and
// its files stay as they are, so the names hold until the list is next taken over while timed.
struct RacerNames
{
    std::string carNo;
    std::string firstName;
    std::string lastName;
    std::string misc;
};

// The racer's texts, copied out under the race-data mutex; false, with empty texts, when the
// transponder has no racer in the standings.
bool ReadRacerNames(CRaceData &race, std::int32_t txId, RacerNames &names);

// Under the race-data mutex: the racer's texts and full name (the first name and a blank when
// there is one, then the last name) in the standings, and the same record in the qualifying
// order and the official results where he is listed. False, writing nothing, when he is not in
// the standings.
bool WriteRacerNames(CRaceData &race, std::int32_t txId, const RacerNames &names);
