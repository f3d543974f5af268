#pragma once

#include <string>
#include <string_view>

// The texts that go into scoreboard records. Times are seconds.

// The text without CR, LF or any other control character, so that a car number can never end
// a record early or start a new one on the sign. In a quoted field the double quote goes too.
std::string SignFieldText(const std::string &text, bool quoted = false);

// "hh:mm:ss.fff".
std::string SignHmsText(double seconds);
// Hours and minutes only when needed, thousandths always: "01:23.456", "05.100".
std::string SignShortText(double seconds);
// The whole seconds and the thousandths of the short text, "23:456", as the generic sign takes
// its qualifying time.
std::string SignSecondsAndThousandths(double seconds);
// Hundredths without the point, "8346" for 83.456 s.
std::string SignHundredthsText(double seconds);
// Five characters: "mm:ss" below an hour, minutes past 59 up to "99:59", then "hh:mm".
std::string SignClockText(double seconds);

// The place on the board a record fills, which a newer record for it takes over: a position
// row ("$SR,3," "#P,3,"), the lap figure, the time, the clock, the flag-and-laps record. Empty
// for a record that fills none (a reset, a flag, a display mode).
std::string_view SignRecordSlot(std::string_view record);
