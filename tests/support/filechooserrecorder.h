#pragma once

#include "platform/filechooser.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Installs a chooser hook for the life of the object: every request is recorded and answered
// from the script, or cancelled once the script is used up.
class FileChooserRecorder
{
public:
    FileChooserRecorder();
    ~FileChooserRecorder();

    void Choose(std::vector<std::string> paths, bool readOnly = false);
    void Cancel();
    std::vector<FileChooserRequest> Requests() const;

private:
    mutable std::mutex m_mutex;
    std::vector<FileChooserRequest> m_requests;
    std::deque<FileChooserAnswer> m_answers;
    FileChooserHook m_previous;
};
