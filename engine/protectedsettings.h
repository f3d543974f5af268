#pragma once

#include <string>

// Passwords in the settings store, kept protected for the user who saved them (see
// SecretProtector). Neither function logs or shows a password.

// The password of the value: a protected value is opened with the user's key, a value stored
// before protection existed is taken as it stands. A value that does not open (another user's
// store, a lost key) gives an empty password and stays in the store as it is, so that nothing
// is lost. A missing value is added empty, as every reader adds its default.
std::string ReadProtectedSetting(const std::string &section, const std::string &key);

// Stores the password protected, with the result of WriteSettingString; -1, with the store
// unchanged, when it cannot be protected (no key can be made): a password is never stored in
// the clear.
int WriteProtectedSetting(const std::string &section, const std::string &key,
                          const std::string &password);
