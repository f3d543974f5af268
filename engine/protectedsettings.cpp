/*
 * Moves a password between the caller and the settings store through SecretProtector: a read is
 * revealed before it is returned, and a write reaches the store only once Protect has succeeded.
 */
#include "engine/protectedsettings.h"

#include "engine/settingsstore.h"
#include "platform/secretprotector.h"

std::string ReadProtectedSetting(const std::string &section, const std::string &key)
{
    std::string password;
    SecretProtector().Reveal(ReadSettingString(kSettingsRoot, section, key, std::string()),
                             password);
    return password;
}

int WriteProtectedSetting(const std::string &section, const std::string &key,
                          const std::string &password)
{
    std::string stored;
    if (!SecretProtector().Protect(password, stored))
        return -1;
    return WriteSettingString(kSettingsRoot, section, key, stored);
}
