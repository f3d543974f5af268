#include "options/optiontable.h"

#include "engine/options.h"
#include "engine/protectedsettings.h"
#include "engine/racedata.h"
#include "engine/settingsstore.h"
#include "links/signwriter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>

namespace {

OptionTargets &Targets()
{
    static OptionTargets targets;
    return targets;
}

// Filled as the handles are made, in the order the table defines them.
std::vector<const OptionHandle *> &Handles()
{
    static std::vector<const OptionHandle *> handles;
    return handles;
}

} // namespace

void BindOptionTargets(const OptionTargets &targets)
{
    Targets() = targets;
}

const OptionTargets &BoundOptionTargets()
{
    return Targets();
}

namespace {

std::uint32_t InRange(const OptionRow &row, std::uint32_t number)
{
    if (row.type == OptionType::Either)
        return number == row.low ? row.low : row.high;
    return std::clamp(number, row.low, row.high);
}

OptionValue DefaultValue(const OptionRow &row)
{
    OptionValue value;
    value.number = row.defaultNumber;
    value.text = row.defaultText;
    return value;
}

// The value an operator's text gives the option, brought into range; false when a number
// option is given no number.
bool ValueFromText(const OptionRow &row, const std::string &text, OptionValue &value,
                   std::string *error)
{
    if (!IsNumberOption(row)) {
        value.text = text;
        return true;
    }
    char *end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end == nullptr || *end != '\0') {
        if (error)
            *error = "not a number: " + text;
        return false;
    }
    value.number =
        InRange(row, static_cast<std::uint32_t>(std::clamp<long long>(number, 0, UINT32_MAX)));
    return true;
}

// What the settings writers give: 0 stored and saved, the errno of a save that failed with the
// value stored, -1 not stored.
int StoreValue(const OptionRow &row, const OptionValue &value)
{
    switch (row.type) {
    case OptionType::Number:
    case OptionType::Flag:
    case OptionType::Either:
        return WriteSettingDword(kSettingsRoot, row.section, row.key, value.number);
    case OptionType::Text:
    case OptionType::Decimal:
        return WriteSettingString(kSettingsRoot, row.section, row.key, value.text);
    case OptionType::Password:
        return WriteProtectedSetting(row.section, row.key, value.text);
    }
    return -1;
}

// Reads the option from the store as the loader does: default stored when missing, range
// applied and written back.
OptionValue ReadValue(const OptionRow &row)
{
    OptionValue value;
    switch (row.type) {
    case OptionType::Number:
    case OptionType::Flag:
    case OptionType::Either: {
        const std::uint32_t stored =
            ReadSettingDword(kSettingsRoot, row.section, row.key, row.defaultNumber);
        value.number = InRange(row, stored);
        if (value.number != stored)
            WriteSettingDword(kSettingsRoot, row.section, row.key, value.number);
        break;
    }
    case OptionType::Text:
    case OptionType::Decimal:
        value.text = ReadSettingString(kSettingsRoot, row.section, row.key, row.defaultText);
        break;
    case OptionType::Password:
        value.text = ReadProtectedSetting(row.section, row.key);
        break;
    }
    return value;
}

// Under the race-data mutex, which the decoder reader holds while it scores and every
// document while it copies the race data: what they read of the options along with the race
// data is never half set.
void Mirror(const OptionRow &row, const OptionValue &value)
{
    if (!row.apply)
        return;
    std::lock_guard lock(GetNamedMutex(kRaceDataMutexName));
    row.apply(BoundOptionTargets(), value);
}

// False when the value did not reach the file. A store whose file cannot be written keeps the
// value all the same (the operator has been told that changes are not kept): the program goes on
// with what the store holds.
bool Store(const OptionRow &row, const OptionValue &value)
{
    const int stored = StoreValue(row, value);
    if (stored != -1)
        Mirror(row, value);
    return stored == 0;
}

bool IsRegularFile(const std::string &path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool IsNumberOption(const OptionRow &row)
{
    return row.type == OptionType::Number || row.type == OptionType::Flag ||
           row.type == OptionType::Either;
}

OptionHandle::OptionHandle(const OptionRow &row) : m_row(row)
{
    Handles().push_back(this);
}

void OptionHandle::Load() const
{
    Mirror(m_row, ReadValue(m_row));
}

bool OptionHandle::SetFromText(const std::string &text, std::string *error) const
{
    OptionValue value;
    if (!ValueFromText(m_row, text, value, error))
        return false;
    if (Store(m_row, value))
        return true;
    if (error)
        *error = "cannot write the settings store";
    return false;
}

std::uint32_t NumberOption::Get() const
{
    return ReadValue(m_row).number;
}

bool NumberOption::Set(std::uint32_t number) const
{
    OptionValue value;
    value.number = InRange(number);
    return Store(m_row, value);
}

void NumberOption::Apply(std::uint32_t number) const
{
    OptionValue value;
    value.number = InRange(number);
    Mirror(m_row, value);
}

std::uint32_t NumberOption::InEffect() const
{
    const std::optional<std::uint32_t> mirrored = m_row.inEffect ? m_row.inEffect(BoundOptionTargets()) : std::nullopt;
    return mirrored ? *mirrored : Get();
}

std::uint32_t NumberOption::InRange(std::uint32_t number) const
{
    return ::InRange(m_row, number);
}

std::string TextOption::Get() const
{
    return ReadValue(m_row).text;
}

bool TextOption::Set(const std::string &text) const
{
    OptionValue value;
    value.text = text;
    return Store(m_row, value);
}

void TextOption::Apply(const std::string &text) const
{
    OptionValue value;
    value.text = text;
    Mirror(m_row, value);
}

std::span<const OptionHandle *const> AllOptions()
{
    return Handles();
}

const OptionHandle *FindOption(std::string_view section, std::string_view key)
{
    for (const OptionHandle *option : Handles())
        if (section == option->Section() && key == option->Key())
            return option;
    return nullptr;
}

const OptionHandle *FindOption(std::string_view key)
{
    if (const OptionHandle *option = FindOption("Miscl", key))
        return option;
    const OptionHandle *found = nullptr;
    for (const OptionHandle *option : Handles()) {
        if (key != option->Key())
            continue;
        if (found)
            return nullptr;
        found = option;
    }
    return found;
}

void LoadOptions()
{
    for (const OptionHandle *option : Handles()) {
        const OptionRow &row = option->Row();
        if (!row.loadedAtStart)
            continue;
        // Printing a picture that is not there would fail every printout: the switch is not
        // even read then.
        if (option == &Option::PrintImage && !IsRegularFile(g_PrintImagePath)) {
            Mirror(row, DefaultValue(row));
            continue;
        }
        option->Load();
    }
}

void ApplySignOptions()
{
    for (const NumberOption *option : {&Option::DisplayMode, &Option::SignType, &Option::NSignPos})
        option->Load();
    if (CSignWriter *sign = BoundOptionTargets().sign)
        sign->SetLeadingZeros(g_ShowLeadingZeros != 0);
}

DeviceServerStore DeviceServerOptions()
{
    return {[] { Option::DemoMode.Set(0); },
            [](const std::string &address, std::uint16_t port) {
                Option::ZarnIPPort.Set(port);
                Option::ZarnIPAddress.Set(address);
            }};
}

std::vector<std::string> StoredOutputFolders()
{
    std::vector<std::string> folders;
    for (const TextOption *option : {&Option::SavePath, &Option::SaveHTMLPath, &Option::SaveCSVPath,
                                     &Option::SaveXMLPath, &Option::SaveWebPath}) {
        std::string text;
        if (QuerySettingString(kSettingsRoot, option->Section(), option->Key(), text) == 0 &&
            !text.empty())
            folders.push_back(text);
    }
    return folders;
}

DecoderEndpoint StoredDecoderEndpoint()
{
    DecoderEndpoint endpoint;
    endpoint.comPort = static_cast<int>(Option::ComPort.Get());
    endpoint.tcp = Option::ZARNCommType.IsOn();
    endpoint.address = Option::ZarnIPAddress.Get();
    endpoint.port = static_cast<int>(Option::ZarnIPPort.Get());
    return endpoint;
}

void ResetOptionsToDefaults()
{
    for (const OptionHandle *option : Handles())
        Mirror(option->Row(), DefaultValue(option->Row()));
}
