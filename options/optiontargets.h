#pragma once

class CDecoderLink;
class CRaceData;
class CSignWriter;

// What the options feed besides their process-wide values: the race data, the decoder link and
// the scoreboard writer of the session the program runs. The session binds its own while it
// lives; an option set while none is bound reaches only the store and its process-wide value.
struct OptionTargets
{
    CRaceData *race = nullptr;
    CDecoderLink *link = nullptr;
    CSignWriter *sign = nullptr;
};

// On the window's thread, as the options are set.
void BindOptionTargets(const OptionTargets &targets);
const OptionTargets &BoundOptionTargets();
