#pragma once

#include <string>
#include <string_view>

// The text of a file written in text mode: every "\n" reaches the file as CR LF.
std::string TextModeBytes(std::string_view text);

// Writes the bytes as the whole file, replacing a file of that name at once (a reader never
// sees it half written). 0 or the errno value.
int WriteExportBytes(const std::string &path, std::string_view bytes);

// The message box of a failed export: the file error text of its cause after the prefix.
void ShowExportError(int error, const std::string &prefix = {});

// WriteExportBytes with the failure shown; true when written.
bool WriteExportFile(const std::string &path, std::string_view bytes,
                     const std::string &errorPrefix = {});
// The same for a text written in text mode (TextModeBytes), turned into its bytes a piece at a
// time on the way to the file rather than copied whole.
bool WriteTextModeExportFile(const std::string &path, std::string_view text,
                             const std::string &errorPrefix = {});
// The same for the bytes of such a text, its line ends made CR LF already (a long file's lines
// made so in place), written as they stand.
bool WriteTextModeExportBytes(const std::string &path, std::string_view bytes,
                              const std::string &errorPrefix = {});
