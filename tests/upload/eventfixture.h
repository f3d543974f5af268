#pragma once

#include "reports/ftp/ftpsettings.h"
#include "reports/ftp/uploadserver.h"
#include "upload/eventmanagement.h"
#include "tests/reports/ftp/ftpfixture.h"
#include "tests/upload/uploadfixture.h"

#include <sys/stat.h>

#include <string>

// The FTP fixture's server and store with a data root of the test's own, and the upload server
// connected as the user who may write (or the one who may only read).
class EventFixture : public FtpFixture
{
protected:
    EventFixture() { Login(m_upload, m_server.Port(), "timer", kPassword); }

    static void Login(CUploadServer &upload, int port, const std::string &user,
                      const std::string &password)
    {
        upload.SetServerPort(port);
        upload.SetTimeouts({5000, 5000, 5000});
        ASSERT_EQ(StoreUploadSettings(
                      {.server = "127.0.0.1", .serverIp = "", .user = user, .password = password}),
                  UploadSettingsProblem::None);
        ASSERT_TRUE(upload.ConnectUploadServer());
    }

    // A folder of the server's root on disk, made with its parents.
    void MakeRemoteFolder(const std::string &path)
    {
        std::string made = m_server.Root();
        std::size_t start = 0;
        while (start <= path.size()) {
            const std::size_t slash = std::min(path.find('/', start), path.size());
            made += "/" + path.substr(start, slash - start);
            mkdir(made.c_str(), 0755);
            start = slash + 1;
        }
    }

    bool RemoteExists(const std::string &path) const
    {
        struct stat st {};
        return stat(m_server.RootFile(path).c_str(), &st) == 0;
    }

    ScopedDataRoot m_root{m_dir.File("data")};
    CUploadServer m_upload;
};
