/*
 * Judges from the file system alone whether a serial device exists: a character device whose sysfs
 * type is not 0.
 */
#include "platform/serialpresence.h"

#include "platform/files.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Sysfs goes by kernel names, so links are followed: one to /dev/ttyUSB0 gives "ttyUSB0".
std::string ResolvedName(const std::string &path)
{
    char resolved[PATH_MAX];
    const std::string full = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    const std::size_t slash = full.rfind('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

} // namespace

bool IsUartWithoutHardware(const std::string &ttyName, const std::string &ttyClassFolder)
{
    std::string type;
    // A missing or non-numeric type is no proof of absent hardware, so the device still counts.
    if (ReadWholeFile(JoinPath(JoinPath(ttyClassFolder, ttyName), "type"), type) != 0 ||
        type.empty() || type[0] < '0' || type[0] > '9')
        return false;
    return std::strtol(type.c_str(), nullptr, 10) == 0;
}

bool SerialDevicePresent(const std::string &path)
{
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    return !IsUartWithoutHardware(ResolvedName(path), "/sys/class/tty");
}
