#pragma once

#include "reports/ftp/ftpserverconnection.h"

#include <string>

// The settings of the two FTP servers, section "Miscl": the results upload server and the
// feed server. The passwords are kept protected in the store (see ReadProtectedSetting).

struct FtpServerKeys
{
    const char *server;
    const char *serverIp;
    const char *user;
    const char *password;
};

inline constexpr FtpServerKeys kUploadServerKeys{"UploadServer", "UploadServerIP",
                                                 "UploadUsername", "UploadPassword"};
inline constexpr FtpServerKeys kFeedServerKeys{"FtpXmlServer", "FtpXmlServerIP", "FtpXmlUsername",
                                               "FtpXmlPassword"};

// The upload server offered when none is stored; the feed refuses it as its server.
inline constexpr const char *kDefaultUploadServer = "upload.tavrick.example";

// The feed's server as its settings dialog takes it: trimmed and in lower case.
std::string FeedServerText(const std::string &typed);
// Whether the feed server (as FeedServerText gives it) is on the refused host.
bool IsRefusedFeedServer(const std::string &server);
// "Upload.tavrick.example feed not allowed. Please use your own external server."
std::string RefusedFeedServerMessage();

FtpServerSettings ReadFtpServerSettings(const FtpServerKeys &keys);
// False, with the store unchanged, when the password cannot be protected.
bool WriteFtpServerSettings(const FtpServerKeys &keys, const FtpServerSettings &settings);

// What the Upload Settings dialog shows when it opens: the stored values, with the default
// upload server when no server is stored.
FtpServerSettings UploadSettingsForDialog();

enum class UploadSettingsProblem { None, EmptyUser, EmptyPassword, NotStored };

// The Upload Settings dialog's OK: server, user name and password trimmed of blanks, an
// address of "0.0.0.0" taken as none; stored unless the user name or the password is empty.
UploadSettingsProblem StoreUploadSettings(FtpServerSettings settings);
// The warning the dialog shows for the problem ("Username is empty!", ...); empty for None.
std::string UploadSettingsMessage(UploadSettingsProblem problem);
