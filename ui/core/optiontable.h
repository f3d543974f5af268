#pragma once

#include "links/decoderconnect.h"

#include <cstdint>
#include <string>
#include <string_view>

// The one description of every option of the settings store: its section and key, its type,
// its default, the range its users can hold and the process-wide value it feeds (a `g_` value,
// or a member of the race data, the decoder link or the sign writer). The program's start-up,
// tavrick-sh, the Setup page and the option dialogs all load, set and read options through it,
// so that one stored value means the same everywhere.

enum class OptionType
{
    Number,   // an unsigned number, brought into its range
    Flag,     // a number whose mirror is 0 or 1
    Either,   // a number that is one of two values: the low end, or any other number the high end
    Text,
    Decimal,  // a text holding a decimal number (non-numeric text reads as 0)
    Password, // a text kept protected in the store
};

struct OptionValue
{
    std::uint32_t number = 0;
    std::string text;
};

struct OptionRow
{
    const char *section;
    const char *key;
    OptionType type;
    std::uint32_t defaultNumber;
    const char *defaultText;
    // Stored numbers outside the range would break their users; they are brought into it
    // (an Either number becomes one of the two ends).
    std::uint32_t low;
    std::uint32_t high;
    // Feeds the process-wide value; null for an option its user reads where it needs it.
    void (*apply)(const OptionValue &value);
    // Loaded at start, in the table's order, which is the order a new store lists them in.
    bool loadedAtStart;
};

// Whether the option holds a number (Number, Flag or Either) rather than a text.
bool IsNumberOption(const OptionRow &row);

// The row of an option. Without a section, an option of "Miscl" is found first, then the
// only row of that key; null when there is none (or the key is in several sections).
const OptionRow *FindOption(std::string_view section, std::string_view key);
const OptionRow *FindOption(std::string_view key);

// Loads every option of the start into its mirror, as the main window does before any page
// exists: a missing key is stored with its default, a number out of range is stored brought
// into range, and the rules that tie two options together are applied.
void LoadOptions();

// Loads one option of those read where they are used into its mirror, as LoadOptions loads
// the others. False when there is no such option.
bool LoadOption(std::string_view section, std::string_view key);

// The sign writer's board, positions, display mode and leading zeros from the options, as the
// Setup page sets it up when it starts (the port is not opened).
void ApplySignOptions();

// Reads one option from the store as the loader does (default stored when missing, range
// applied and written back), without touching its mirror.
OptionValue ReadOption(const OptionRow &row);
std::uint32_t OptionNumber(std::string_view section, std::string_view key);
std::string OptionText(std::string_view section, std::string_view key);

// Sets an option as the operator's change does: brought into range, stored, and its mirror
// set. A number option takes the text as a decimal number. False, with the reason, when the
// text is not a number or the store cannot be written (the mirror is then left as it was).
bool SetOption(const OptionRow &row, const std::string &text, std::string *error = nullptr);
bool SetOptionNumber(std::string_view section, std::string_view key, std::uint32_t number);
bool SetOptionText(std::string_view section, std::string_view key, const std::string &text);

// Gives the option's mirror the value, brought into range as SetOption brings it, and leaves the
// store as it is: a change that is to be in effect now and stored later (a settings dialog's
// values before its OK). False when there is no such option or a number option is given no
// number.
bool ApplyOptionNumber(std::string_view section, std::string_view key, std::uint32_t number);
bool ApplyOptionText(std::string_view section, std::string_view key, const std::string &text);
// The number an option takes for the value: brought into its range.
std::uint32_t OptionInRange(std::string_view section, std::string_view key, std::uint32_t number);

// The decoder's place as the options give it.
DecoderEndpoint StoredDecoderEndpoint();

// Every mirror back to its option's default, the store untouched: a fresh start's values.
void ResetOptionsToDefaults();
