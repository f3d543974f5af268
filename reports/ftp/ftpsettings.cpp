/*
 * Carries the logins and feed settings between the option store and the dialogs, trimming and
 * checking them on the way. Upload settings go from the check straight into the store. Feed
 * settings have two routes: UseFeedLogin only puts a login in effect through Apply, while
 * StoreFeedSettings also writes to the store through Set, in an order that decides what remains
 * after a failure. Problems come back as enum values, and the texts for them are made here too.
 */
#include "reports/ftp/ftpsettings.h"

#include "engine/options.h"
#include "engine/texthelpers.h"
#include "platform/messagebox.h"

#include <cctype>

namespace {

constexpr const char *kNoAddress = "0.0.0.0";

} // namespace

std::string FeedServerText(const std::string &typed)
{
    std::string server = TrimmedText(typed);
    // The cast keeps characters above 127 from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char &c : server)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return server;
}

bool IsRefusedFeedServer(const std::string &server)
{
    // A match anywhere in the text refuses it, so a scheme or a folder around the host makes no
    // difference. The comparison is case-sensitive and relies on the caller passing text already
    // in lower case.
    return server.find(kDefaultUploadServer) != std::string::npos;
}

std::string RefusedFeedServerMessage()
{
    std::string host = kDefaultUploadServer;
    host[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(host[0])));
    return host + " feed not allowed. Please use your own external server.";
}

FtpServerSettings ReadFtpServerSettings(const FtpServerOptions &options)
{
    FtpServerSettings settings;
    settings.serverIp = options.serverIp.Get();
    settings.server = options.server.Get();
    settings.user = options.user.Get();
    settings.password = options.password.Get();
    return settings;
}

bool WriteFtpServerSettings(const FtpServerOptions &options, const FtpServerSettings &settings)
{
    // The password first: when it cannot be protected nothing is changed.
    if (!options.password.Set(settings.password))
        return false;
    // Each Set runs only when the one before it succeeded.
    return options.serverIp.Set(settings.serverIp) && options.server.Set(settings.server) &&
           options.user.Set(settings.user);
}

FtpServerSettings UploadSettingsForDialog()
{
    FtpServerSettings settings = ReadFtpServerSettings(kUploadServerOptions);
    // The default goes only into the returned copy; the store gets it when the dialog's values are
    // stored.
    if (settings.server.empty())
        settings.server = kDefaultUploadServer;
    return settings;
}

UploadSettingsProblem StoreUploadSettings(FtpServerSettings settings)
{
    // The settings are a copy, so the caller's values stay as typed. An empty server is let
    // through, unlike an empty user name or password.
    settings.server = TrimmedText(settings.server);
    settings.user = TrimmedText(settings.user);
    settings.password = TrimmedText(settings.password);
    if (settings.user.empty())
        return UploadSettingsProblem::EmptyUser;
    if (settings.password.empty())
        return UploadSettingsProblem::EmptyPassword;
    if (settings.serverIp == kNoAddress)
        settings.serverIp.clear();
    return WriteFtpServerSettings(kUploadServerOptions, settings) ? UploadSettingsProblem::None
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

namespace {

// The account trimmed; which of its parts is empty.
FeedSettingsProblem TakeAccount(FtpServerSettings &login)
{
    // Both parts are trimmed before either is tested, so the caller's login is changed even when a
    // problem is returned. With both empty, the user name is the one reported.
    login.user = TrimmedText(login.user);
    login.password = TrimmedText(login.password);
    if (login.user.empty())
        return FeedSettingsProblem::EmptyUser;
    if (login.password.empty())
        return FeedSettingsProblem::EmptyPassword;
    return FeedSettingsProblem::None;
}

std::string AddressText(const std::string &typed)
{
    const std::string address = TrimmedText(typed);
    return address == kNoAddress ? std::string() : address;
}

} // namespace

FeedSettings FeedSettingsForDialog()
{
    FeedSettings settings;
    settings.login = ReadFtpServerSettings(kFeedServerOptions);
    settings.path = Option::FtpXmlPath.Get();
    settings.interval = g_FtpXmlUpdateInterval;
    settings.lapTimes = g_WriteFtpXmlTimes != 0;
    return settings;
}

FeedSettingsProblem UseFeedLogin(FtpServerSettings &login)
{
    // The login is normalised in place, so the caller sees the changed texts even on a refusal.
    // All checks come before the first Apply, and a problem therefore leaves the login in effect
    // untouched.
    login.server = FeedServerText(login.server);
    if (IsRefusedFeedServer(login.server))
        return FeedSettingsProblem::RefusedServer;
    login.serverIp = AddressText(login.serverIp);
    const FeedSettingsProblem account = TakeAccount(login);
    if (account != FeedSettingsProblem::None)
        return account;
    Option::FtpXmlServer.Apply(login.server);
    Option::FtpXmlServerIP.Apply(login.serverIp);
    Option::FtpXmlUsername.Apply(login.user);
    Option::FtpXmlPassword.Apply(login.password);
    return FeedSettingsProblem::None;
}

FeedSettingsProblem StoreFeedSettings(FeedSettings settings)
{
    FtpServerSettings &login = settings.login;
    const FeedSettingsProblem account = TakeAccount(login);
    if (account != FeedSettingsProblem::None)
        return account;
    if (settings.path)
        Option::FtpXmlPath.Apply(*settings.path);
    // Put in effect first and read back from g_FtpXmlUpdateInterval at the end, so what is stored
    // is the interval as it took effect, not the number passed in.
    Option::FtpXmlUpdateInterval.Apply(settings.interval);
    // This comes before the server is checked: after RefusedServer the new address is already
    // stored, and the folder and interval are already in effect.
    Option::FtpXmlServerIP.Set(AddressText(login.serverIp));
    login.server = FeedServerText(login.server);
    if (IsRefusedFeedServer(login.server))
        return FeedSettingsProblem::RefusedServer;
    // Set ahead of the remaining options, so a password that cannot be protected leaves the stored
    // lap times, server, user name, folder and interval as they were.
    if (!Option::FtpXmlPassword.Set(login.password))
        return FeedSettingsProblem::NotStored;
    Option::WriteFtpXmlTimes.SetOn(settings.lapTimes);
    Option::FtpXmlServer.Set(login.server);
    Option::FtpXmlUsername.Set(login.user);
    // Takes the folder in effect, which is the one given above or, when none was given, the one
    // already in use.
    Option::FtpXmlPath.Set(g_FtpXmlPath);
    Option::FtpXmlUpdateInterval.Set(g_FtpXmlUpdateInterval);
    return FeedSettingsProblem::None;
}

void ShowFeedSettingsProblem(FeedSettingsProblem problem)
{
    switch (problem) {
    case FeedSettingsProblem::RefusedServer:
        ShowMessageBox(RefusedFeedServerMessage());
        return;
    case FeedSettingsProblem::EmptyUser:
        // The wording is shared with the Upload Settings dialog, so both warn in the same terms.
        ShowMessageBox(UploadSettingsMessage(UploadSettingsProblem::EmptyUser), "Tavrick", MB_OK,
                       MB_ICONWARNING);
        return;
    case FeedSettingsProblem::EmptyPassword:
        ShowMessageBox(UploadSettingsMessage(UploadSettingsProblem::EmptyPassword), "Tavrick",
                       MB_OK, MB_ICONWARNING);
        return;
    case FeedSettingsProblem::NotStored:
        ShowMessageBox("The password cannot be stored protected, so the feed settings were not "
                       "stored.",
                       "Tavrick", MB_OK, MB_ICONWARNING);
        return;
    case FeedSettingsProblem::None:
        return;
    }
}
