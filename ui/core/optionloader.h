#pragma once

class CDecoderLink;
class CRaceData;
class CSignWriter;

// Loads the process-wide options from the settings store into their mirrors, once at start
// before any page exists and before the decoder link opens: the race engine's options through
// its own loader, the decoder link's through the link's, the sign writer's display mode, and
// those of the operator interface.
// A missing key is added with its default, so that after one start the store lists every
// option. A stored number that would break its users (a precision of 7, a timer interval of 0)
// is brought into range and stored so.
void LoadProcessOptions(CRaceData &race, CDecoderLink &link, CSignWriter &sign);
