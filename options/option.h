#pragma once

#include "options/optiontargets.h"

#include <cstdint>
#include <optional>
#include <string>

// An option of the settings store and the handle its users hold. A row says everything about
// one option: its section and key, its type, its default, the range its users can hold, its
// unit and the process-wide value it feeds (its mirror). The value is read and set through the
// handle, so that one stored value means the same everywhere and no user writes a key.

enum class OptionType
{
    Number,   // an unsigned number, brought into its range
    Flag,     // a number whose mirror is 0 or 1
    Either,   // a number that is one of two values: the low end, or any other number the high end
    Text,
    Decimal,  // a text holding a decimal number (non-numeric text reads as 0)
    Password, // a text kept protected in the store
};

// What an option's number counts.
enum class OptionUnit
{
    None,
    Seconds,
    Decibels,   // whole dB; the race data compares the power in half-dB steps
    Hits,
    Digits,     // decimals shown after the point
    Positions,  // scoreboard rows
    SerialPort, // a COM number
    TcpPort,
    Bytes,      // the decoder frame's header extension
    Distance,   // miles, or kilometres while "Metric" is on
    Days,       // the time correction added to the computer clock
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
    OptionUnit unit;
    // Feeds the mirror, in the bound targets when it is one of theirs; null for an option its
    // user reads where it needs it.
    void (*apply)(const OptionTargets &targets, const OptionValue &value);
    // The number in effect, read back from the mirror in the option's own unit; null where the
    // store holds the only copy, none while the mirror's target is not bound.
    std::optional<std::uint32_t> (*inEffect)(const OptionTargets &targets);
    // Loaded at start, in the table's order, which is the order a new store lists them in.
    bool loadedAtStart;
};

// A row of an option that holds a number (Number, Flag or Either), and of one that holds a text
// (Text, Decimal or Password): the handle of each takes only its own kind.
struct NumberRow : OptionRow {};
struct TextRow : OptionRow {};

// Whether the option holds a number (Number, Flag or Either) rather than a text.
bool IsNumberOption(const OptionRow &row);

// What every handle does. A handle is defined once, in the table, and joins the table's list
// when it is made: handles are used from main on, never by another file's static objects.
class OptionHandle
{
public:
    OptionHandle(const OptionHandle &) = delete;
    OptionHandle &operator=(const OptionHandle &) = delete;

    const OptionRow &Row() const { return m_row; }
    const char *Section() const { return m_row.section; }
    const char *Key() const { return m_row.key; }

    // Reads the stored value into the mirror, as the start does.
    void Load() const;
    // Sets the option from an operator's text (a number option takes it as a decimal
    // number): brought into range, stored, and its mirror set. False, with the reason, when the
    // text is no number or the store cannot be written (the mirror is then left as it was).
    bool SetFromText(const std::string &text, std::string *error = nullptr) const;

protected:
    explicit OptionHandle(const OptionRow &row);

    OptionRow m_row;
};

class NumberOption : public OptionHandle
{
public:
    explicit NumberOption(const NumberRow &row) : OptionHandle(row) {}

    // The stored number (its default stored when missing, brought into range and written back).
    std::uint32_t Get() const;
    bool IsOn() const { return Get() != 0; }
    // Brought into range, stored and mirrored; false when the store cannot be written.
    bool Set(std::uint32_t number) const;
    bool SetOn(bool on) const { return Set(on ? 1 : 0); }
    // Mirrored, the store left as it is: a change in effect now and stored later.
    void Apply(std::uint32_t number) const;
    // The number in effect: the mirror's, in the option's unit, or the stored one where the
    // option has no mirror.
    std::uint32_t InEffect() const;
    // The number the option takes for the value: brought into its range.
    std::uint32_t InRange(std::uint32_t number) const;
};

class TextOption : public OptionHandle
{
public:
    explicit TextOption(const TextRow &row) : OptionHandle(row) {}

    // The stored text (its default stored when missing); a password as it reads unprotected.
    std::string Get() const;
    // Stored and mirrored; false when the store cannot be written (a password that cannot be
    // protected is not stored).
    bool Set(const std::string &text) const;
    // Mirrored, the store left as it is.
    void Apply(const std::string &text) const;
};
