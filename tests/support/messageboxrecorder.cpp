/*
 * Takes the place of the current message-box hook and puts it back at the end, so nested recorders
 * must be destroyed in the reverse order of their making. The mutex lets boxes come on one thread
 * while the test scripts and reads on another.
 */
#include "tests/support/messageboxrecorder.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    m_previous = SetMessageBoxHook([this](const MessageBoxRequest &request) {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(request);
        if (m_answers.empty())
            return DefaultMessageBoxAnswer(request.buttons);
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHook(std::move(m_previous));
}

void MessageBoxRecorder::Answer(int result)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(result);
}

std::vector<MessageBoxRequest> MessageBoxRecorder::Boxes() const
{
    std::lock_guard lock(m_mutex);
    // A copy, so the caller can go through it while more boxes arrive.
    return m_boxes;
}

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> texts;
    for (const auto &box : m_boxes)
        texts.push_back(box.text);
    return texts;
}
