/*
 * Swaps in a hook that stores requests and takes queued answers in order, under one mutex, and at
 * the end puts back the hook it replaced, so nested recorders must go in reverse order of
 * creation.
 */
#include "tests/support/filechooserrecorder.h"

FileChooserRecorder::FileChooserRecorder()
{
    m_previous = SetFileChooserHook([this](const FileChooserRequest &request) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        if (m_answers.empty())
            return FileChooserAnswer{};
        FileChooserAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

FileChooserRecorder::~FileChooserRecorder()
{
    SetFileChooserHook(std::move(m_previous));
}

void FileChooserRecorder::Choose(std::vector<std::string> paths, bool readOnly)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back({true, std::move(paths), readOnly});
}

void FileChooserRecorder::Cancel()
{
    std::lock_guard lock(m_mutex);
    // A default answer, the same as the hook gives once the queue is empty.
    m_answers.push_back({});
}

std::vector<FileChooserRequest> FileChooserRecorder::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}
