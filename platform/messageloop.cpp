/*
 * Runs a target's messages through its handler on the loop's thread: a sent message from that
 * thread directly, anything else as queued work.
 */
#include "platform/messageloop.h"

MessageLoop::~MessageLoop() = default;

LoopMessageTarget::LoopMessageTarget(MessageLoop &loop, Handler handler)
    : m_loop(loop), m_handling(std::make_shared<Handling>(Handling{std::move(handler)}))
{
    RegisterMessageTarget(this);
}

LoopMessageTarget::~LoopMessageTarget()
{
    UnregisterMessageTarget(this);
    // The loop runs its work on this thread too, so no queued work is handling meanwhile.
    m_handling->handler = nullptr;
}

void LoopMessageTarget::Deliver(AppMessage message)
{
    const auto handle = [](const Handling &handling, const AppMessage &message) {
        const LRESULT result =
            handling.handler ? handling.handler(message.message, message.wParam, message.lParam) : 0;
        message.Reply(result);
    };
    if (message.IsSent() && IsHandlerThread()) {
        handle(*m_handling, message);
        return;
    }
    // The work shares ownership of the handling and does not touch the target, so it may outlive
    // it; it then finds no handler and replies 0.
    m_loop.Queue([handling = m_handling, message = std::move(message), handle] { handle(*handling, message); });
}
