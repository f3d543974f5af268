#pragma once

#include "options/optiontable.h"
#include "reports/ftp/ftpserverconnection.h"

#include <cstdint>
#include <optional>

#include <string>

// The settings of the two FTP servers: the results upload server and the feed server. The
// passwords are kept protected in the store.

struct FtpServerOptions
{
    const TextOption &server;
    const TextOption &serverIp;
    const TextOption &user;
    const TextOption &password;
};

inline constexpr FtpServerOptions kUploadServerOptions{
    Option::UploadServer, Option::UploadServerIP, Option::UploadUsername, Option::UploadPassword};
inline constexpr FtpServerOptions kFeedServerOptions{
    Option::FtpXmlServer, Option::FtpXmlServerIP, Option::FtpXmlUsername, Option::FtpXmlPassword};

// The upload server offered when none is stored; the feed refuses it as its server.
inline constexpr const char *kDefaultUploadServer = "upload.tavrick.example";

// The feed's server as its settings dialog takes it: trimmed and in lower case.
std::string FeedServerText(const std::string &typed);
// Whether the feed server (as FeedServerText gives it) is on the refused host.
bool IsRefusedFeedServer(const std::string &server);
// "Upload.tavrick.example feed not allowed. Please use your own external server."
std::string RefusedFeedServerMessage();

FtpServerSettings ReadFtpServerSettings(const FtpServerOptions &options);
// False, with the store unchanged, when the password cannot be protected.
bool WriteFtpServerSettings(const FtpServerOptions &options, const FtpServerSettings &settings);

// What the Upload Settings dialog shows when it opens: the stored values, with the default
// upload server when no server is stored.
FtpServerSettings UploadSettingsForDialog();

enum class UploadSettingsProblem { None, EmptyUser, EmptyPassword, NotStored };

// The Upload Settings dialog's OK: server, user name and password trimmed of blanks, an
// address of "0.0.0.0" taken as none; stored unless the user name or the password is empty.
UploadSettingsProblem StoreUploadSettings(FtpServerSettings settings);
// The warning the dialog shows for the problem ("Username is empty!", ...); empty for None.
std::string UploadSettingsMessage(UploadSettingsProblem problem);

// The feed's settings as its settings dialog shows and takes them.
struct FeedSettings
{
    FtpServerSettings login;
    // The remote folder the feed writes into; none keeps the one in effect.
    std::optional<std::string> path;
    // Seconds between uploads.
    std::uint32_t interval = 0;
    // The crossings go into the feed's document.
    bool lapTimes = false;
};

enum class FeedSettingsProblem { None, RefusedServer, EmptyUser, EmptyPassword, NotStored };

// What the dialog shows when it opens: the stored login and folder, the interval and the lap
// times as they are in effect.
FeedSettings FeedSettingsForDialog();

// "Connect to Server": the server trimmed and in lower case, an address of "0.0.0.0" taken as
// none, the account trimmed; unless the server is refused or the account is empty, the login
// is in effect for the connection and nothing is stored.
FeedSettingsProblem UseFeedLogin(FtpServerSettings &login);

// The dialog's OK, in its order: the account trimmed (an empty user name or password stops
// here); the folder, when one is given, and the interval (at least a second) in effect; the
// address stored; the server refused or taken; then the password (when it cannot be protected
// nothing more is stored), the lap times, the server, the user name, the folder and the
// interval stored.
FeedSettingsProblem StoreFeedSettings(FeedSettings settings);

// The box the dialog shows for the problem; nothing for None.
void ShowFeedSettingsProblem(FeedSettingsProblem problem);
