#pragma once

#include <string>
#include <vector>

class CSettingsStore;
struct SettingsRecord;

// The bytes of the settings file: a header, then a frame for each record, its body scrambled
// and escaped so that no frame byte shows inside it. The store reads and writes the file whole.

// The whole file that holds these records.
std::string EncodeSettingsFile(const std::vector<SettingsRecord> &records);
// Whether the contents begin as a settings file does.
bool IsSettingsFile(const std::string &contents);
// Adds to the store the record of every frame of a settings file; false when anything in the
// file is not what a save writes (the records that read are added all the same).
bool ReadSettingsFrames(const std::string &contents, CSettingsStore &store);
