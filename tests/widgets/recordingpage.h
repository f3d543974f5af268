#pragma once

#include "platform/qt/qtmessagetarget.h"

#include <QCoreApplication>
#include <QWidget>

#include <vector>

struct ReceivedMessage
{
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const ReceivedMessage &) const = default;
};

// A page or dialog that records the window messages it receives. What a record's lParam points
// to is gone after a send returns, so the page can copy what it needs inside the call.
class RecordingPage : public QWidget
{
public:
    explicit RecordingPage(QWidget *parent = nullptr)
        : QWidget(parent), target(new QtMessageTarget(this, [this](std::uint32_t m, WPARAM w, LPARAM l) {
              received.push_back({m, w, l});
              if (onMessage)
                  onMessage(m, w, l);
              return answer;
          }))
    {
    }

    // Handles the messages posted so far and returns everything received.
    const std::vector<ReceivedMessage> &Drain()
    {
        QCoreApplication::sendPostedEvents(target);
        return received;
    }

    std::vector<std::uint32_t> Ids()
    {
        std::vector<std::uint32_t> ids;
        for (const ReceivedMessage &m : Drain())
            ids.push_back(m.message);
        return ids;
    }

    QtMessageTarget *target;
    std::vector<ReceivedMessage> received;
    std::function<void(std::uint32_t, WPARAM, LPARAM)> onMessage;
    LRESULT answer = 0;
};
