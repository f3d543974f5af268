// Reads and writes a settings store file through the program's own store:
//   tavrick-settings FILE dump
//   tavrick-settings FILE get SECTION KEY
//   tavrick-settings FILE set SECTION KEY VALUE
//   tavrick-settings FILE setnum SECTION KEY N

#include "engine/settingsstore.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: tavrick-settings FILE dump\n"
                         "       tavrick-settings FILE get SECTION KEY\n"
                         "       tavrick-settings FILE set SECTION KEY VALUE\n"
                         "       tavrick-settings FILE setnum SECTION KEY N\n");
    return 2;
}

bool ParseNumber(const char *text, std::uint32_t &number)
{
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFFFFFFFFull)
        return false;
    number = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[2];
    CSettingsStore store(argv[1]);

    if (command == "dump" && argc == 3) {
        for (const SettingsRecord &record : store.Records())
            std::printf("%s\t%s\t%u\t%s\n", record.keyPath.c_str(), record.name.c_str(),
                        record.number, record.text.c_str());
        return 0;
    }
    if (command == "get" && argc == 5) {
        store.OpenKey(kSettingsRoot, argv[3]);
        std::uint32_t number = 0;
        std::string text;
        if (store.QueryDword(number, argv[4]) != 0 || store.QueryString(text, argv[4]) != 0) {
            std::fprintf(stderr, "tavrick-settings: %s/%s is not set\n", argv[3], argv[4]);
            return 1;
        }
        std::printf("%u\t%s\n", number, text.c_str());
        return 0;
    }

    // A running program keeps its settings in memory and writes them all back with its next
    // change: a value written here meanwhile would be lost without a word.
    if (const int holder = CSettingsStore::HeldBy(argv[1])) {
        std::fprintf(stderr,
                     "tavrick-settings: %s is in use by a running program (process %d), whose "
                     "next save would undo this change; nothing was written. Close the program "
                     "first, or change the value in the program.\n",
                     argv[1], holder);
        return 3;
    }
    if (!store.ChangesAreKept()) {
        std::fprintf(stderr,
                     "tavrick-settings: %s cannot be written (its disk or folder is read-only, or "
                     "the folder is gone); nothing was written.\n",
                     argv[1]);
        return 1;
    }
    SetSettingsStore(&store);
    int result = -1;
    if (command == "set" && argc == 6) {
        result = WriteSettingString(kSettingsRoot, argv[3], argv[4], argv[5]);
    } else if (command == "setnum" && argc == 6) {
        std::uint32_t number = 0;
        if (!ParseNumber(argv[5], number)) {
            std::fprintf(stderr, "tavrick-settings: not a number: %s\n", argv[5]);
            return 2;
        }
        result = WriteSettingDword(kSettingsRoot, argv[3], argv[4], number);
    } else {
        return Usage();
    }
    if (result != 0) {
        std::fprintf(stderr, "tavrick-settings: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
