#include "reports/ftp/ftpsettings.h"

#include "ui/core/optiontable.h"

#include <cctype>

namespace {

constexpr const char *kSection = "Miscl";

std::string Trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string FeedServerText(const std::string &typed)
{
    std::string server = Trimmed(typed);
    for (char &c : server)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return server;
}

bool IsRefusedFeedServer(const std::string &server)
{
    return server.find(kDefaultUploadServer) != std::string::npos;
}

std::string RefusedFeedServerMessage()
{
    std::string host = kDefaultUploadServer;
    host[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(host[0])));
    return host + " feed not allowed. Please use your own external server.";
}

FtpServerSettings ReadFtpServerSettings(const FtpServerKeys &keys)
{
    FtpServerSettings settings;
    settings.serverIp = OptionText(kSection, keys.serverIp);
    settings.server = OptionText(kSection, keys.server);
    settings.user = OptionText(kSection, keys.user);
    settings.password = OptionText(kSection, keys.password);
    return settings;
}

bool WriteFtpServerSettings(const FtpServerKeys &keys, const FtpServerSettings &settings)
{
    // The password first: when it cannot be protected nothing is changed.
    if (!SetOptionText(kSection, keys.password, settings.password))
        return false;
    return SetOptionText(kSection, keys.serverIp, settings.serverIp) &&
           SetOptionText(kSection, keys.server, settings.server) &&
           SetOptionText(kSection, keys.user, settings.user);
}

FtpServerSettings UploadSettingsForDialog()
{
    FtpServerSettings settings = ReadFtpServerSettings(kUploadServerKeys);
    if (settings.server.empty())
        settings.server = kDefaultUploadServer;
    return settings;
}

UploadSettingsProblem StoreUploadSettings(FtpServerSettings settings)
{
    settings.server = Trimmed(settings.server);
    settings.user = Trimmed(settings.user);
    settings.password = Trimmed(settings.password);
    if (settings.user.empty())
        return UploadSettingsProblem::EmptyUser;
    if (settings.password.empty())
        return UploadSettingsProblem::EmptyPassword;
    if (settings.serverIp == "0.0.0.0")
        settings.serverIp.clear();
    return WriteFtpServerSettings(kUploadServerKeys, settings) ? UploadSettingsProblem::None
                                                               : UploadSettingsProblem::NotStored;
}

std::string UploadSettingsMessage(UploadSettingsProblem problem)
{
    switch (problem) {
    case UploadSettingsProblem::EmptyUser:
        return "Username is empty!";
    case UploadSettingsProblem::EmptyPassword:
        return "Password is empty!";
    case UploadSettingsProblem::NotStored:
        return "The password cannot be stored protected, so the upload settings were not "
               "stored.";
    case UploadSettingsProblem::None:
        break;
    }
    return {};
}
