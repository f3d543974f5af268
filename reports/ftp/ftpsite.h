#pragma once

#include <string>

// One FTP server as a connection is made to it, filled from the settings before each
// connection. The password is held here only in memory and is never written anywhere.
struct CFtpSite
{
    // The server's address when one is set, else its name; may carry a scheme and a folder.
    std::string m_strHost;
    int m_nAttempts = 1;
    std::string m_strUser;
    std::string m_strPassword;
    int m_nPort = 21;
    bool m_bPassive = false;
};
