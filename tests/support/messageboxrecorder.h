#pragma once

#include "platform/messagebox.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Installs a message-box hook for the life of the object: every box is recorded and answered
// from the script, or with its default button once the script is used up.
class MessageBoxRecorder
{
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();

    void Answer(int result);
    std::vector<MessageBoxRequest> Boxes() const;
    std::vector<std::string> Texts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<MessageBoxRequest> m_boxes;
    std::deque<int> m_answers;
    MessageBoxHook m_previous;
};
